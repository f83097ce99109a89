#pragma once
// The tray program: start-up, the run's windows and the message loop.

#include <optional>
#include <string>
#include <vector>

#include "platform/Drives.h"

namespace zenolt {

struct ProgramOptions {
    std::vector<Drive> extra_drives;         // --drive DIR[:kind]
    std::optional<std::string> install_dir;  // --install-dir DIR
};

// Returns the exit code when the program ends.
int RunTrayProgram(int argc, char** argv, const ProgramOptions& options);

}  // namespace zenolt
