#pragma once
// One icon found in a program's resources: the group-icon resource's name and the icon file
// assembled from it (GroupIcon.h).

#include <functional>
#include <string>

namespace zenolt {

struct ResourceIcon {
    std::string name;  // a named resource's name (UTF-8), or a numeric ID in decimal
    bool numeric = false;
    std::string icon_file;
};

// Called once per icon in resource-directory order; returning false stops the walk.
using ResourceIconVisitor = std::function<bool(const ResourceIcon&)>;

}  // namespace zenolt
