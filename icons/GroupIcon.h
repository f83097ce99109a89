#pragma once
// Icons kept as program resources (PE and NE alike): a group-icon resource lists the images
// of one icon, each image is an icon resource of its own. Group-icon resource, little-endian:
//
//   header   6 bytes   reserved 0 (2), type 1 (2), entry count (2)
//   entry   14 bytes   width (1), height (1), colour count (1), reserved (1), planes (2),
//                      bit count (2), image size (4), icon resource ID (2)
//
// An icon file is assembled from it: the same header, 16-byte entries whose last field is the
// image's offset in the file, then the images one after another.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zenolt {

inline constexpr uint16_t kResourceTypeIcon = 3;
inline constexpr uint16_t kResourceTypeGroupIcon = 14;
inline constexpr size_t kGroupIconEntrySize = 14;
// Images past this total are left out of an assembled icon file.
inline constexpr size_t kMaxAssembledIconSize = size_t(16) << 20;

// Looks up the icon resource with an ID; false when there is none.
using IconImageLookup = std::function<bool(uint16_t id, std::string* image)>;

// The icon file for a group-icon resource; images that cannot be found are left out. False when
// the group is damaged or none of its images is found.
bool AssembleGroupIcon(std::string_view group, const IconImageLookup& lookup,
                       std::string* icon_file);

}  // namespace zenolt
