// Icon files as the icon list reads them: every colour depth and PNG images, the choice of the
// image shown, scaling, the 16-colour writer and damaged files.

#include "icons/IcoFile.h"

#include <gtest/gtest.h>

#include "IconFixtures.h"
#include "icons/Ico16Writer.h"
#include "icons/TIcon.h"

namespace zenolt {
namespace {

using fixtures::ImageRecipe;
using fixtures::MakeIcoFile;
using fixtures::Palette16;
using fixtures::Solid;

// This is fully transparent black; where a pixel is clear, only its alpha is compared.
constexpr Rgba kClear{0, 0, 0, 0};

// The expected picture of a pattern: clear top-left 4 x 4 corner, else palette colours (black
// and white only for one bit).
Rgba Pattern(int bits, int x, int y) {
    if (x < 4 && y < 4) return kClear;
    // One-bit images have only black and white, so the pattern alternates them by the parity of x
    // + y.
    if (bits == 1) return (x + y) % 2 ? Palette16(15) : Palette16(0);
    // From 4 bits up, index (x + 3y) % 16 picks a standard colour; for example, (5, 4) gives 17 %
    // 16 = 1.
    return Palette16((x + 3 * y) % 16);
}

TEST(IcoFileTest, EveryDepthAndPngDecodesExactly) {
    const struct {
        const char* name;
        int bits;
        bool png;
    } cases[] = {{"1 bit", 1, false},    {"4 bits", 4, false},   {"8 bits", 8, false},
                 {"24 bits", 24, false}, {"32 bits", 32, false}, {"PNG", 32, true}};
    for (const auto& c : cases) {
        ImageRecipe recipe;
        recipe.bits = c.bits;
        recipe.png = c.png;
        // The lambda holds c by reference and is called only while MakeIcoFile builds the image in
        // this iteration.
        recipe.paint = [&](int x, int y) { return Pattern(c.bits, x, y); };
        const auto picture = IcoFilePicture(MakeIcoFile({recipe}));
        ASSERT_TRUE(picture.has_value()) << c.name;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const Rgba want = Pattern(c.bits, x, y);
                const Rgba got = picture->at(x, y);
                // Alpha is compared everywhere but colour only where the pixel is opaque, so clear
                // pixels may decode to any colour.
                ASSERT_EQ(got.a, want.a) << c.name << " " << x << "," << y;
                if (want.a != 0) {
                    ASSERT_EQ(got, want) << c.name << " " << x << "," << y;
                }
            }
    }
}

TEST(IcoFileTest, ThirtyTwoBitAlphaIsKeptAndAnAllZeroAlphaFallsBackToTheMask) {
    ImageRecipe recipe;
    recipe.bits = 32;
    // Alpha rises by 8 per column: column 10 has 80 and column 31 has 248.
    recipe.paint = [](int x, int) { return Rgba{200, 100, 50, uint8_t(x * 8)}; };
    auto picture = IcoFilePicture(MakeIcoFile({recipe}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->at(10, 3).a, 80);
    EXPECT_EQ(picture->at(31, 3), (Rgba{200, 100, 50, 248}));

    // Alpha 0 in every pixel: an old-style image whose transparency is its mask.
    std::string file = MakeIcoFile({recipe});
    // 32-bit images have no palette, so pixels start right after the 22 directory bytes and the
    // 40-byte header, with alpha as the fourth byte of each pixel.
    const size_t pixels = 22 + 40;
    for (size_t i = 0; i < 32 * 32; ++i) file[pixels + i * 4 + 3] = 0;
    picture = IcoFilePicture(file);
    ASSERT_TRUE(picture);
    // Alpha x * 8 is below 128 for x < 16, so the fixture's mask is set there and clear at x = 20.
    EXPECT_EQ(picture->at(0, 0).a, 0) << "mask set where alpha was below 128";
    EXPECT_EQ(picture->at(20, 0).a, 255);
}

TEST(IcoFileTest, ShowsTheDeepest32By32ImageElseTheNearestSizeScaled) {
    auto recipe = [](int size, int bits, Rgba colour, bool png = false) {
        return ImageRecipe{size, size, bits, png, Solid(colour)};
    };
    const Rgba red = Palette16(9), green = Palette16(10), blue = Palette16(12);
    // The deepest 32 x 32 image is shown. Failing that, the smallest larger size is used, and
    // failing that the largest smaller one, scaled to 32 x 32.
    const struct {
        const char* name;
        std::vector<ImageRecipe> entries;
        Rgba shown;
    } cases[] = {
        {"deepest 32x32", {recipe(32, 4, red), recipe(32, 32, blue), recipe(32, 8, green)}, blue},
        {"32x32 before larger", {recipe(48, 32, green), recipe(32, 4, red)}, red},
        {"nearest larger",
         {recipe(256, 32, blue, true), recipe(48, 4, red), recipe(16, 32, green)},
         red},
        {"larger before smaller", {recipe(16, 32, green), recipe(64, 24, blue)}, blue},
        {"largest smaller", {recipe(16, 4, red), recipe(24, 8, blue)}, blue},
        {"PNG 256 alone", {recipe(256, 32, green, true)}, green},
    };
    for (const auto& c : cases) {
        const auto picture = IcoFilePicture(MakeIcoFile(c.entries));
        ASSERT_TRUE(picture) << c.name;
        // Entries are solid colours, so opposite corners show which entry was chosen and that
        // scaling filled the whole picture.
        EXPECT_EQ(picture->at(0, 0), c.shown) << c.name;
        EXPECT_EQ(picture->at(31, 31), c.shown) << c.name;
    }
}

TEST(IcoFileTest, ScalingKeepsEdgesAndTransparency) {
    // 64 x 64, left half clear, right half red: each target pixel covers 2 x 2 source pixels.
    ImageRecipe big{64, 64, 32, false, [](int x, int) {
                        return x < 32 ? kClear : Rgba{255, 0, 0, 255};
                    }};
    auto picture = IcoFilePicture(MakeIcoFile({big}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->at(15, 9).a, 0);
    // Scaling 64 to 32 halves each axis: target column 15 covers source columns 30 and 31, both
    // clear, and column 16 covers 32 and 33, both red.
    EXPECT_EQ(picture->at(16, 9), (Rgba{255, 0, 0, 255}));

    // 48 x 48 alternate black and white columns: each target pixel covers 1.5 source columns,
    // one whole and half of the next, so it averages them instead of picking one.
    ImageRecipe odd{48, 48, 24, false, [](int x, int) {
                        return x % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255};
                    }};
    picture = IcoFilePicture(MakeIcoFile({odd}));
    ASSERT_TRUE(picture);
    // Black is 0 and white is 255. Target column 0 covers source column 0 and half of column 1,
    // giving (0 + 0.5 * 255) / 1.5 = 85. Target column 2 covers column 3 and half of column 4,
    // giving 255 / 1.5 = 170.
    EXPECT_EQ(picture->at(0, 0).r, 85) << "one black, half a white";
    EXPECT_EQ(picture->at(1, 0).r, 85) << "half a white, one black";
    EXPECT_EQ(picture->at(2, 0).r, 170) << "one white, half a black";

    // 16 x 16 enlarged: a solid image stays solid and opaque.
    ImageRecipe small{16, 16, 4, false, Solid(Palette16(4))};
    picture = IcoFilePicture(MakeIcoFile({small}));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->at(0, 0), Palette16(4));
    EXPECT_EQ(picture->at(31, 17), Palette16(4));
}

TEST(IcoFileTest, DamagedFilesShowNothingOrTheirGoodImage) {
    const ImageRecipe good{32, 32, 4, false, Solid(Palette16(2))};
    const ImageRecipe deep{32, 32, 32, false, Solid(Palette16(12))};
    const std::string file = MakeIcoFile({good});
    std::string cut_deep = MakeIcoFile({deep, good});  // the deep image's data is cut below
    {
        // Point the deep entry at a place too near the end for its pixels.
        const uint32_t at = uint32_t(cut_deep.size() - 50);
        // Bytes 18 to 21 hold the first entry's little-endian image offset. The last 50 bytes are
        // too few for the deep image, so only the second, 4-bit entry can be shown.
        for (int i = 0; i < 4; ++i) cut_deep[18 + i] = char(at >> (8 * i));
    }
    std::string bad_png = MakeIcoFile({ImageRecipe{32, 32, 32, true, Solid(Palette16(1))}});
    bad_png[bad_png.size() - 30] ^= 0x55;  // damages the image data's checksum

    const struct {
        const char* name;
        std::string bytes;
        bool shown;
    } cases[] = {
        {"empty", "", false},
        {"header only", file.substr(0, 6), false},
        {"entry cut", file.substr(0, 15), false},
        {"image cut", file.substr(0, 300), false},
        {"offset past the end",
         [&] {
             std::string s = file;
             // Byte 21 is the offset's top byte, so 0x7F puts the image about 2 GiB past the end.
             s[21] = 0x7F;
             return s;
         }(),
         false},
        {"zero entries",
         [&] {
             std::string s = file;
             // Byte 4 is the low byte of the entry count, so the directory claims no images.
             s[4] = 0;
             return s;
         }(),
         false},
        {"huge width",
         [&] {
             std::string s = file;
             // Bytes 22 + 4 to 22 + 7 hold the width, so 0x40 in the top byte makes it over a
             // billion.
             s[22 + 7] = 0x40;
             return s;
         }(),
         false},
        {"negative height",
         [&] {
             std::string s = file;
             // 0x80 in the height's top byte sets its sign bit.
             s[22 + 11] = char(0x80);
             return s;
         }(),
         false},
        {"compressed 4-bit",
         [&] {
             std::string s = file;
             // 22 + 16 is the compression field, set to 2 instead of 0.
             s[22 + 16] = 2;
             return s;
         }(),
         false},
        {"16 bits per pixel",
         [&] {
             std::string s = file;
             // 22 + 14 is the bits-per-pixel field.
             s[22 + 14] = 16;
             return s;
         }(),
         false},
        {"damaged PNG", bad_png, false},
        {"not an icon", "GIF89a and some more bytes", false},
        {"deep image cut, good one shown", cut_deep, true},
    };
    for (const auto& c : cases) {
        const auto picture = IcoFilePicture(c.bytes);
        // None of the damaged files shows a picture except the one whose second image is readable.
        EXPECT_EQ(picture.has_value(), c.shown) << c.name;
        if (picture) {
            EXPECT_EQ(picture->at(3, 3), Palette16(2)) << c.name;
        }
    }
}

TEST(Ico16WriterTest, WritesOne16ColourImageWithNearestColoursAndAlphaMask) {
    IconPicture picture;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.at(x, y) =
                Rgba{uint8_t(x * 8), uint8_t(y * 8), 90, uint8_t(x < 16 ? 127 : 128)};
    const std::string file = WriteIco16(picture);
    ASSERT_EQ(file.size(), kIco16FileSize);
    // The directory header holds a reserved 0, type 1 and one image.
    EXPECT_EQ(file.substr(0, 6), std::string("\0\0\1\0\1\0", 6));
    // The entry gives width 32, height 32, 16 colours and a reserved 0.
    EXPECT_EQ(file.substr(6, 4), std::string("\x20\x20\x10\0", 4));

    const auto back = IcoFilePicture(file);
    ASSERT_TRUE(back);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            if (x < 16) {
                ASSERT_EQ(back->at(x, y).a, 0) << "alpha 127 is transparent";
            } else {
                // Opaque pixels come back as the standard colour NearestStandard16 picks, so the
                // writer and that function must agree.
                ASSERT_EQ(back->at(x, y), Palette16(NearestStandard16(picture.at(x, y))));
            }
        }

    const struct {
        Rgba colour;
        int index;
    } nearest[] = {{{250, 5, 5, 255}, 9},     {{100, 100, 100, 255}, 8}, {{200, 200, 200, 255}, 7},
                   {{0, 0, 0, 255}, 0},       {{130, 0, 0, 255}, 1},     {{0, 200, 220, 255}, 14},
                   {{255, 255, 255, 255}, 15}};
    // The nearest colour is found by value: a dark grey goes to 8, a light grey to 7 and a dark
    // red to 1.
    for (const auto& n : nearest) EXPECT_EQ(NearestStandard16(n.colour), n.index) << n.index;
}

TEST(TIconTest, FileBytesAreKeptAndTheDefaultIconIsATwoColourDisk) {
    const std::string bytes = "any bytes at all";
    // Bytes given to FromFileBytes come back unchanged, even when they are not an icon.
    EXPECT_EQ(TIcon::FromFileBytes(bytes).SaveToBytes(), bytes);
    EXPECT_TRUE(TIcon().Empty());
    EXPECT_EQ(TIcon().SaveToBytes(), "");
    EXPECT_FALSE(TIcon().Picture());

    const TIcon deficon = TIcon::Default();
    const std::string file = deficon.SaveToBytes();
    ASSERT_GE(file.size(), 22u + 16u);
    // 22 + 14 is the first image's bits-per-pixel field.
    EXPECT_EQ(file[22 + 14], 1) << "one bit per pixel";
    const auto picture = deficon.Picture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->at(0, 0).a, 0);
    EXPECT_EQ(picture->at(4, 14), Palette16(0));
    EXPECT_EQ(picture->at(10, 20), Palette16(15));
}

}  // namespace
}  // namespace zenolt
