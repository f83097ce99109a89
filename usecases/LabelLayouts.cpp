/*
 * Turns a labels directory into the layout list and picks one layout to render.
 * ListLabelLayoutFiles collects each "*.qr2" path the walker finds, ListLabelLayouts maps them
 * through LayoutDisplayName in the same order, and ChooseLabelLayout takes a given name or path or
 * else indexes that list with the stored value for the disk kind.
 */
#include "usecases/LabelLayouts.h"

#include "catalog/FileIterator.h"
#include "platform/Status.h"
#include "platform/Text.h"

namespace zenolt {

std::string LayoutDisplayName(const std::string& path) {
    // Only "/" separates folders here: a file's name may hold ':' and a backslash.
    std::string name = path.substr(path.rfind('/') + 1);
    // Only the last dot goes: "a.b.qr2" becomes "a.b".
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return Capitalize(name);
}

std::vector<std::string> ListLabelLayoutFiles(const std::string& labels_dir) {
    std::vector<std::string> paths;
    TFileIterator walker;
    walker.OnFoundFile = [&paths](const std::string& path, const DirEntry&) {
        paths.push_back(path);
    };
    walker.Run("*.qr2", labels_dir);
    return paths;
}

std::vector<std::string> ListLabelLayouts(const std::string& labels_dir) {
    std::vector<std::string> names;
    for (const std::string& path : ListLabelLayoutFiles(labels_dir)) {
        names.push_back(LayoutDisplayName(path));
    }
    return names;
}

int StoredLayoutIndex(const Settings& settings, DriveKind disk_kind) {
    return settings.ReadInteger(kDefaultsSection, LabelValueName(disk_kind),
                                LabelDefaultAtSelection(disk_kind));
}

LayoutChoice ChooseLabelLayout(const std::optional<std::string>& layout, const ProgramDirs& dirs,
                               const Settings& settings, DriveKind disk_kind) {
    // A layout holding "/" is a path: "/x/cd.qr2" gives directory "/x/" and the display name of
    // "cd".
    if (layout && layout->find('/') != std::string::npos) {
        return {layout->substr(0, layout->rfind('/') + 1), LayoutDisplayName(*layout)};
    }
    // A bare name is passed on as given, without checking that the list holds it.
    if (layout) return {dirs.labels, *layout};
    const std::vector<std::string> names = ListLabelLayouts(dirs.labels);
    const int index = StoredLayoutIndex(settings, disk_kind);
    // With three layouts, a stored index of 3 or of -1 throws NotFound.
    if (index < 0 || size_t(index) >= names.size()) {
        throw ZenoltError(
            Status::NotFound("No label layout is set for this kind of disk; "
                             "choose one with --layout"));
    }
    return {dirs.labels, names[size_t(index)]};
}

}  // namespace zenolt
