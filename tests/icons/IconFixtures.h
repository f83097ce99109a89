#pragma once
// Icon files, images and 16-bit programs made in code for the icon tests.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "icons/IconPicture.h"
#include "tests/support/TempDir.h"

namespace zenolt::fixtures {

using Paint = std::function<Rgba(int x, int y)>;

// One image of an icon file. Paletted depths take the nearest colour of their palette:
// 1 bit black and white, 4 bits the standard 16 colours, 8 bits those 16 + a 6x6x6 cube +
// greys. Alpha below 128 sets the mask bit; 32-bit images also keep the alpha itself.
struct ImageRecipe {
    int width = 32;
    int height = 32;
    int bits = 4;
    bool png = false;
    Paint paint;
};

std::string MakeImage(const ImageRecipe& recipe);  // the bytes an icon entry points at
std::string MakeIcoFile(const std::vector<ImageRecipe>& images);
std::string MakeIcoFileFromImages(const std::vector<std::string>& images,
                                  const std::vector<ImageRecipe>& recipes);

// A 32 x 32, 16-colour icon file given each pixel's palette index (top row first) and
// transparency, with the standard palette.
std::string MakeIco16(const std::vector<uint8_t>& index, const std::vector<bool>& transparent);

// A 16-bit NE program. Each group is one icon; its images become icon resources.
struct NeGroup {
    std::string name;  // empty: numeric id
    uint16_t id = 1;
    std::vector<std::string> images;  // MakeImage results
};
std::string MakeNeFile(const std::vector<NeGroup>& groups, bool with_other_resource = false);

// Paints.
Paint Solid(Rgba colour);
Rgba Palette16(int index);

}  // namespace zenolt::fixtures

namespace zenolt::fixtures {

using zenolt::test_support::TempDir;

}  // namespace zenolt::fixtures
