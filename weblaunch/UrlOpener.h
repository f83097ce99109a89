#pragma once
// Starting the desktop's URL opener. The opener is the program `xdg-open`, found on PATH and
// started directly (no shell, so an address can hold any character), with the address as its
// only argument. The child gets the caller's environment and standard streams and no other
// descriptor: an inherited catalogue lock or file would stay held for as long as the browser
// the opener starts keeps running.

#include <sys/types.h>
#include <string>

#include "platform/Status.h"

namespace zenolt {

inline constexpr const char* kUrlOpenerProgram = "xdg-open";

// Starts the opener for address and returns its process id in *pid. The caller reaps it (or
// lets ReapInBackground do so). Fails with IoError when it cannot be started.
Status StartUrlOpener(const std::string& address, pid_t* pid);

// Waits for pid on a detached thread so that a fire-and-forget child leaves no zombie.
void ReapInBackground(pid_t pid);

}  // namespace zenolt
