#pragma once
// The command-line front end: the catalogue's operations without a window. Each command writes
// to the streams it is given, so tests run it in-process.
//
//   zenolt catalog ROOT --title TITLE [--kind floppy|zip|cdrom] [--box NAME] [--comment TEXT]
//                  [--memo TEXT] [--icon FILE] [--files auto|all|dirs] [--archives|--no-archives]
//                  [--write-title|--no-write-title] [--yes|--no]
//   zenolt search TEXT        files whose name begins with TEXT (case-sensitive)
//   zenolt disks              the catalogued disks
//   zenolt delete TITLE       a disk and its files
//   zenolt boxes [add NAME | remove NAME]
// Everywhere: --install-dir DIR (instead of the "Install" setting), --help, --version.
// Exit codes: 0 success, 1 failure (message on stderr), 2 usage error.

#include <iosfwd>
#include <string>
#include <vector>

namespace zenolt {

class Clock;
class DriveService;

// Exit codes of every command.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// What a run may ask of its surroundings; tests replace them.
struct CommandEnvironment {
    std::istream* in = nullptr;      // answers to questions; null: std::cin
    bool terminal = false;           // ask questions and show the progress line
    DriveService* drives = nullptr;  // null: the system's
    Clock* clock = nullptr;          // null: the system's
};

// Runs the command named by args (without the program name); questions are asked and progress
// shown only when stdin and stderr are terminals.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandEnvironment& environment);

}  // namespace zenolt
