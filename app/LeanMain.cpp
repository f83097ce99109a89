// zenolt: the command line, linked without Qt, so a command like `find` answers before a display
// library could even have been loaded. The tray program and `label` (the offscreen renderer),
// and whatever else the command line does not know, run in the Qt program zenolt-gui, which
// takes this process's place with the same arguments.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/BuiltinDefaults.h"
#include "app/CommandLine.h"
#include "app/CommandOptions.h"

namespace {

// True when args name a command the command line runs without Qt (or ask for help or the
// version): program-wide options first, then the command.
bool RunsWithoutQt(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h" || arg == "--version") return true;
        if (arg == "--no-wait") continue;
        std::string value;
        try {
            if (zenolt::TakeValue(args, &i, "--install-dir", &value)) continue;
        } catch (const zenolt::UsageError&) {
            return true;  // the command line reports it
        }
        if (arg == "label") return false;
        for (const zenolt::Command& command : zenolt::Commands()) {
            if (arg == command.name) return true;
        }
        return false;
    }
    return false;  // no command: the tray program
}

// Beside this program (the build tree), or where the installation keeps it.
std::string QtProgram() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string dir(self, size_t(n));
    dir.erase(dir.rfind('/') + 1);
    for (const std::string& candidate : {dir + "zenolt-gui", dir + ZENOLT_GUI_FROM_BIN}) {
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!RunsWithoutQt(args)) {
        const std::string program = QtProgram();
        if (!program.empty()) execv(program.c_str(), argv);
        std::cerr << "zenolt: cannot start the window program zenolt-gui"
                  << (program.empty() ? std::string(": not installed beside zenolt")
                                      : ": " + std::string(std::strerror(errno)))
                  << "\n";
        return zenolt::kExitFailure;
    }
    zenolt::RegisterBuiltinDefaults();
    return zenolt::RunCommandLine(args, std::cout, std::cerr, zenolt::ProcessEnvironment());
}
