#pragma once
// The default install directory: the value of "Install" when the settings hold none, and the
// home of the built-in catalogue path. One function, so the store and the program agree.

#include <string>

namespace zenolt {

// $XDG_DATA_HOME/Brennick when XDG_DATA_HOME is an absolute path, else ~/.local/share/Brennick.
std::string DefaultInstallDir();

}  // namespace zenolt
