// zenolt: without a command the tray program starts; with one (catalog, search, disks, delete,
// boxes, --help, --version) it runs on the command line and no window opens.

#include <iostream>
#include <string>
#include <vector>

#include "app/BuiltinDefaults.h"
#include "app/CommandLine.h"
#include "app/LabelCommandLine.h"
#include "app/Program.h"
#include "platform/Status.h"

namespace {

// The options of the tray program: --drive DIR[:kind] (repeatable) and --install-dir DIR.
// Returns false when args hold anything else, which makes them a command line.
bool ParseProgramOptions(const std::vector<std::string>& args, zenolt::ProgramOptions* options,
                         std::string* error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string value;
        std::string name = arg;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        } else if ((arg == "--drive" || arg == "--install-dir") && i + 1 < args.size()) {
            value = args[++i];
        } else if (arg == "--drive" || arg == "--install-dir") {
            *error = arg + " needs a value";
            return true;
        }
        if (name == "--drive") {
            zenolt::Drive drive;
            const zenolt::Status status = zenolt::ParseDriveOption(value, &drive);
            if (!status.ok()) {
                *error = status.message();
                return true;
            }
            options->extra_drives.push_back(drive);
        } else if (name == "--install-dir") {
            options->install_dir = value;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    zenolt::RegisterBuiltinDefaults();
    if (zenolt::IsLabelCommandLine(args)) {
        return zenolt::RunLabelCommandLine(argc, argv, args, std::cout, std::cerr);
    }
    zenolt::ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(args, &options, &error)) {
        return zenolt::RunCommandLine(args, std::cout, std::cerr);
    }
    if (!error.empty()) {
        std::cerr << "zenolt: " << error << "\nTry 'zenolt --help' for more information.\n";
        return zenolt::kExitUsage;
    }
    try {
        return zenolt::RunTrayProgram(argc, argv, options);
    } catch (const std::exception& e) {
        std::cerr << "zenolt: " << e.what() << "\n";
        return zenolt::kExitFailure;
    }
}
