#pragma once
// The n-th icon of a file, told by the file's contents, not its name:
//   - an icon file is one icon;
//   - a PE (32- or 64-bit) or NE program or library holds one icon per group-icon resource,
//     in resource-directory order;
//   - anything else holds none.

#include <optional>
#include <string>
#include <vector>

#include "icons/ResourceIcon.h"
#include "icons/TIcon.h"
#include "platform/ByteSource.h"

namespace zenolt {

// Icon files larger than this are not read.
inline constexpr uint64_t kMaxIcoFileSize = uint64_t(16) << 20;

// Visits the icons of src in file order; returning false from visit stops.
void ForEachIcon(ByteSource& src, const ResourceIconVisitor& visit);

// All icons of src (icon files and programs with few icons; large ones prefer ForEachIcon).
std::vector<ResourceIcon> ExtractIcons(ByteSource& src);

// Icon index (from 0) of the file at path, as an icon object keeping its file bytes; nothing
// when the file cannot be read or has fewer icons.
std::optional<TIcon> ExtractIcon(const std::string& path, int index);

}  // namespace zenolt
