#pragma once
// OpenWebAddress: opens an address in the user's browser for the program's web-address texts
// (the main window's "Order Labels from" address and the About box's address label).
//
// Each string is handed on as a copy of at most kWebArgumentLimit bytes, as through an
// 80-byte zero-terminated buffer. Here the desktop's URL opener receives the address alone:
// it takes no parameters, and neither a working directory ("c:\" on the original platform)
// nor a show state means anything to it, so those are accepted and dropped. The result is the
// opener's start, which callers do not examine; the opener runs on its own and is reaped in
// the background.

#include <cstddef>
#include <string>

namespace zenolt {

inline constexpr std::size_t kWebArgumentLimit = 79;
inline constexpr int kShowCommandShow = 5;        // SW_SHOW, what both callers pass
inline constexpr int kShowCommandShowNormal = 1;  // SW_SHOWNORMAL, what weblaunch asks for
inline constexpr const char* kWebDirectory = "c:\\";

// True when the opener was started.
bool OpenWebAddress(const std::string& address, const std::string& parameters,
                    const std::string& directory, int show_command);

// The product web page (ZENOLT_WEB_ADDRESS), opened the way both callers do.
bool OpenProductWebPage();

}  // namespace zenolt
