#pragma once
// The label layouts a labels directory offers, by one rule for the window's label list and the
// command line: every "*.qr2" file below the directory, subfolders included and hidden names
// skipped, in the walker's order. The stored "FloppyLabel", "ZipLabel" and "CDRomLabel" values are
// indexes into this list, so both must read the same list to choose the same layout.

#include <optional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "app/SettingsDirs.h"

namespace zenolt {

// "cd label.QR2" is listed as "Cd label": the name after the last "/", cut at its last dot,
// capitalized.
std::string LayoutDisplayName(const std::string& path);

// The layout files, in the order of the label list.
std::vector<std::string> ListLabelLayoutFiles(const std::string& labels_dir);
// Their display names, in the same order.
std::vector<std::string> ListLabelLayouts(const std::string& labels_dir);

// The index stored for a disk kind, as a drive selection reads it (may be off the list).
int StoredLayoutIndex(const Settings& settings, DriveKind disk_kind);

// A layout to render: its directory (with a trailing "/") and display name.
struct LayoutChoice {
    std::string labels_dir;
    std::string layout_name;
};

// layout as given: a display name in the labels directory, or a path (naming its directory
// too); without one, the layout the window proposes for the disk kind. Throws ZenoltError
// (NotFound) when the stored index is off the list.
LayoutChoice ChooseLabelLayout(const std::optional<std::string>& layout, const ProgramDirs& dirs,
                               const Settings& settings, DriveKind disk_kind);

}  // namespace zenolt
