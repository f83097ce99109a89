#pragma once
// The command-line front end: the catalogue's operations without a window. Each command writes
// to the streams it is given, so tests run it in-process.

#include <iosfwd>
#include <string>
#include <vector>

namespace zenolt {

// Exit codes of every command.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Runs the command named by args (without the program name).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zenolt
