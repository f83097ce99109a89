// zenolt-gui: the Qt program zenolt starts for the tray program and for `label`; without a command
// the tray program starts; with one (catalog, search, disks, delete,
// boxes, label, layout, --help, --version) it runs on the command line and no window opens.

#include <iostream>
#include <string>
#include <vector>

#include "app/BuiltinDefaults.h"
#include "app/CommandLine.h"
#include "app/CommandOptions.h"
#include "app/OffscreenLabelRenderer.h"
#include "app/Program.h"
#include "platform/Status.h"

namespace {

// The options of the tray program: --drive DIR[:kind] (repeatable), --install-dir DIR and
// --catalogue.
// Returns false when args hold anything else, which makes them a command line.
bool ParseProgramOptions(const std::vector<std::string>& args, zenolt::ProgramOptions* options,
                         std::string* error) {
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            std::string value;
            if (zenolt::TakeValue(args, &i, "--drive", &value)) {
                zenolt::Drive drive;
                const zenolt::Status status = zenolt::ParseDriveOption(value, &drive);
                if (!status.ok()) {
                    *error = status.message();
                    return true;
                }
                options->extra_drives.push_back(drive);
            } else if (zenolt::TakeValue(args, &i, "--install-dir", &value)) {
                options->install_dir = value;
            } else if (args[i] == "--catalogue") {
                options->open_catalogue = true;
            } else {
                return false;
            }
        }
    } catch (const zenolt::UsageError& e) {
        *error = e.message;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    zenolt::RegisterBuiltinDefaults();
    zenolt::ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(args, &options, &error)) {
        zenolt::CommandEnvironment environment = zenolt::ProcessEnvironment();
        environment.render_label = zenolt::OffscreenLabelRenderer(argc, argv);
        return zenolt::RunCommandLine(args, std::cout, std::cerr, environment);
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
