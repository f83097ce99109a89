#pragma once
// PNG images inside icon files, decoded with libpng from memory.

#include <string_view>

#include "icons/RgbaImage.h"

namespace zenolt {

inline constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";

bool LooksLikePng(std::string_view bytes);

// Decodes a PNG held in bytes to RGBA. False for a damaged PNG or one larger than
// kMaxIconImageSide on a side.
bool DecodePng(std::string_view bytes, RgbaImage* out);

}  // namespace zenolt
