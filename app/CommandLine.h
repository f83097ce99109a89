#pragma once
// The command-line front end: the catalogue's operations without a window. One registry of
// commands (name, usage lines, run); each command writes to the streams it is given, so tests run
// it in-process. The usage text is assembled from the registry.
//
//   zenolt catalog ROOT --title TITLE [--kind floppy|zip|cdrom] [--box NAME] [--comment TEXT]
//                  [--memo TEXT] [--icon FILE] [--files auto|all|dirs] [--archives|--no-archives]
//                  [--write-title|--no-write-title] [--yes|--no]
//   zenolt search TEXT        files whose name begins with TEXT (case-sensitive)
//   zenolt find TEXT [...]    entries whose name holds TEXT or matches a pattern, with filters
//   zenolt ls TITLE [FOLDER]  a catalogued folder
//   zenolt export TITLE|--all --format csv|json --output FILE
//   zenolt duplicates [--min-size N]
//   zenolt disks [--header]   the catalogued disks
//   zenolt delete TITLE       a disk and its files
//   zenolt boxes [add NAME | remove NAME]
//   zenolt label TITLE --output FILE.pdf|FILE.png [--layout NAME|FILE.qr2]
//                [--kind floppy|zip|cdrom] [--position N] [--dpi N]
//   zenolt layout compile SRC.json OUT.qr2 | layout dump IN.qr2
// Everywhere: --install-dir DIR (instead of the "Install" setting), --no-wait (fail, instead of
// waiting, when another command holds the catalogue), --help, --version.
// Exit codes: 0 success, 1 failure (message on stderr), 2 usage error.
//
// Plain C++: `label` hands its job to the renderer given in the environment (Qt Gui, set up by
// the program), and `layout` needs no display library at all.

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace zenolt {

class Clock;
class DriveService;
class Settings;
struct CommandEnvironment;

namespace labels {
class DataSetRegistry;
struct LabelJob;
struct LabelDisks;
}  // namespace labels

// Exit codes of every command.
enum ExitCode : int { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Renders a label job from the disks' data sets, opened one at a time; 0, or 1 with the message
// on err.
using LabelRenderer = std::function<int(const labels::LabelJob& job,
                                        const labels::LabelDisks& disks, std::ostream& err)>;

// What a run may ask of its surroundings; tests replace them.
struct CommandEnvironment {
    std::istream* in = nullptr;      // answers to questions; null: std::cin
    bool terminal = false;           // ask questions and show the progress line
    DriveService* drives = nullptr;  // null: the system's
    Clock* clock = nullptr;          // null: the system's
    LabelRenderer render_label;      // null: `label` fails with a message
};

// What a command runs with.
struct CommandContext {
    std::vector<std::string> args;  // after the command's name, program-wide options taken out
    std::ostream& out;
    std::ostream& err;
    const CommandEnvironment& env;
    std::optional<std::string> install_dir;  // --install-dir
    Settings* settings = nullptr;            // read for commands that use it
    std::string name;                        // the command's
    bool wait = true;  // wait for a catalogue another command holds (--no-wait: fail after 5 s)
};

struct Command {
    const char* name;
    const char* usage;  // its lines in the program's usage text
    const char* help;   // its own help (--help, and after a usage error); null: the usage text
    bool uses_settings;
    int (*run)(CommandContext& context);
};

// The commands in the order the usage text lists them.
const std::vector<Command>& Commands();

// The program's usage text (--help).
std::string UsageText();

// The environment of a real run: questions and progress only when stdin and stderr are
// terminals; the system's drives and clock; no label renderer.
CommandEnvironment ProcessEnvironment();

// Points data at the catalogue of the context's install directory (filling a new one first) and
// sets up the wait for a busy catalogue.
class TDataModule1;
void PrepareCatalogue(const CommandContext& c, TDataModule1& data);

// Runs the command named by args (without the program name).
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const CommandEnvironment& environment);

}  // namespace zenolt
