#pragma once
// The label layouts built into the program (compiled from resources/labels at build time), used
// to fill a new install directory's labels folder.

#include <string>
#include <vector>

namespace zenolt::labels {

struct BuiltinLayout {
    std::string file_name;  // "01-Floppy 3.5.qr2"
    std::string bytes;
};

const std::vector<BuiltinLayout>& BuiltinLayouts();

// Writes every built-in layout that is not there yet into dir; existing files are kept.
// Returns the number written.
int FillLabelsDir(const std::string& dir);

}  // namespace zenolt::labels
