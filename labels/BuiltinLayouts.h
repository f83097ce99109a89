#pragma once
// The label layouts built into the program (compiled from resources/labels at build time), used
// to fill a new install directory's labels folder: one set for A4 paper and one for Letter, with
// the same file names, so the default layout indexes of the settings mean the same in both.

#include <string>
#include <vector>

#include "platform/PaperSize.h"

namespace zenolt::labels {

struct BuiltinLayout {
    std::string file_name;  // "Zip disk.qr2"
    std::string bytes;
    PaperSize paper = PaperSize::kA4;
};

// Both sets, A4 then Letter, each sorted by file name.
const std::vector<BuiltinLayout>& AllBuiltinLayouts();

// The set for one paper.
std::vector<BuiltinLayout> BuiltinLayoutsFor(PaperSize paper);

// The set for the system's paper size (SystemPaperSize(), read once).
const std::vector<BuiltinLayout>& BuiltinLayouts();

// Writes every built-in layout of the system's set that is not there yet into dir; existing
// files are kept. Returns the number written.
int FillLabelsDir(const std::string& dir);

}  // namespace zenolt::labels
