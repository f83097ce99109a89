#pragma once
// The disk title file: "Quenmar.lbl" in the root of a disk (found whatever the case of its name;
// a new one is written under that spelling). Its first line is the title; written as one line,
// the title without trailing blanks, UTF-8, ended by CR LF. Read back as UTF-8 when the line is
// valid UTF-8, otherwise as Windows-1252, at most 255 characters; further lines are ignored.

#include <functional>
#include <string>
#include <string_view>

#include "platform/Drives.h"
#include "platform/MessageService.h"

namespace zenolt {

inline constexpr const char* kTitleFileName = "Quenmar.lbl";
inline constexpr size_t kMaxTitleChars = 255;
inline constexpr const char* kWriteTitleFailedMessage = "Quenmar could not write title to disk.";

// The title held by the first bytes of a title file: its first line (ended by CR or LF), kept
// when it is valid UTF-8 and decoded from Windows-1252 otherwise, at most kMaxTitleChars
// characters. cut_short says the bytes stopped at a read limit, so a UTF-8 character cut in half
// at their end is dropped.
std::string TitleFromBytes(std::string_view bytes, bool cut_short);

// The name of the title file in root as it is spelled there, or kTitleFileName when none exists
// (or root cannot be listed).
std::string TitleFileNameIn(const std::string& root);

// The title proposed for the disk mounted at root (a directory path with trailing "/"): the title
// file's first line when the file exists, else Capitalize(volume_label()). An empty root (nothing
// mounted) gives an empty title. A title file that exists but cannot be read throws ZenoltError.
std::string ReadDiskTitle(const std::string& root,
                          const std::function<std::string()>& volume_label);

// ReadDiskTitle for a drive: its root and label are asked of drives.
std::string ReadDiskTitle(const Drive& drive, DriveService& drives);

// Writes the title file at root and flushes it and the directory to the medium. On failure shows
// kWriteTitleFailedMessage directly followed by the error's text through messages and returns
// false.
bool WriteDiskTitle(const std::string& root, const std::string& title, MessageService& messages);

}  // namespace zenolt
