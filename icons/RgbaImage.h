#pragma once
// A decoded image of any size: RGBA, straight alpha, top row first.

#include <cstddef>
#include <vector>

#include "icons/IconPicture.h"

namespace zenolt {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // width * height

    Rgba& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Images larger than this on either side are refused by every decoder.
inline constexpr int kMaxIconImageSide = 1024;

}  // namespace zenolt
