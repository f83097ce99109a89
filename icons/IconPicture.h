#pragma once
// A 32 x 32 picture of an icon as the icon list shows it: RGBA, 8 bits a channel, straight
// (not premultiplied) alpha, top row first.

#include <array>
#include <cstddef>
#include <cstdint>

namespace zenolt {

inline constexpr int kIconSide = 32;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct IconPicture {
    std::array<Rgba, kIconSide * kIconSide> pixels{};

    Rgba& at(int x, int y) { return pixels[size_t(y * kIconSide + x)]; }
    const Rgba& at(int x, int y) const { return pixels[size_t(y * kIconSide + x)]; }
    friend bool operator==(const IconPicture&, const IconPicture&) = default;
};

}  // namespace zenolt
