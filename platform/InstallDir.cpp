/*
 * Picks the default install directory from the environment.
 */
#include "platform/InstallDir.h"

#include <cstdlib>

namespace zenolt {

std::string DefaultInstallDir() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, and the home directory is used instead.
    if (data != nullptr && data[0] == '/') return std::string(data) + "/Brennick";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share/Brennick";
}

}  // namespace zenolt
