#pragma once
// Writes a list picture as an icon file with one 32 x 32, 16-colour image, 766 bytes:
//
//   offset  size  content
//        0     6  directory header: 0, type 1, one entry
//        6    16  entry: 32, 32, 16 colours, 0, planes 1, bit count 4, image size 744, offset 22
//       22    40  information header: 40, width 32, height 64, planes 1, bit count 4,
//                 compression 0, image size 640, the rest 0
//       62    64  the standard 16-colour palette (Standard16Palette), blue-green-red-0
//      126   512  colour image: 32 rows of 16 bytes, bottom row first, left pixel high
//      638   128  mask: 32 rows of 4 bytes, bottom row first; set where alpha < 128
//
// Each opaque pixel takes the nearest palette colour (RGB distance); a transparent one index 0.

#include <array>
#include <string>

#include "icons/IconPicture.h"

namespace zenolt {

inline constexpr size_t kIco16FileSize = 766;

// The 16 colours every 16-colour icon of this program uses, by index.
const std::array<Rgba, 16>& Standard16Palette();

// The palette index nearest to colour (ties go to the lower index).
int NearestStandard16(const Rgba& colour);

std::string WriteIco16(const IconPicture& picture);

}  // namespace zenolt
