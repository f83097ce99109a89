#pragma once
// The tray program: start-up, the run's windows and the message loop.

#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/SettingsDirs.h"
#include "platform/Drives.h"

namespace zenolt {

class MessageService;

struct ProgramOptions {
    std::vector<Drive> extra_drives;         // --drive DIR[:kind]
    std::optional<std::string> install_dir;  // --install-dir DIR
    bool open_catalogue = false;             // --catalogue: the catalogue window at once
};

// Start-up before the windows: opens the settings store at settings_path into *settings and
// fills what is missing of the install directory, named in *dirs. Failures are shown through
// messages (and on stderr): a settings file that cannot be read stops the start (false); a
// folder that cannot be created does not, it shows up later as an empty list or as the
// catalogue's own error.
bool PrepareStart(const ProgramOptions& options, const std::string& settings_path,
                  MessageService& messages, std::optional<Settings>* settings, ProgramDirs* dirs);

// Returns the exit code when the program ends.
int RunTrayProgram(int argc, char** argv, const ProgramOptions& options);

}  // namespace zenolt
