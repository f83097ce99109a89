// The icon-to-bitmap converter: reading rules and their messages, the pixel rule, the 630-byte
// bitmap, the writer's failures and the converter's own reporting.

#include "icons/IcoBmp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "IconFixtures.h"
#include "icons/IcoBmpReader.h"
#include "icons/IcoBmpWriter.h"
#include "icons/TIcon.h"
#include "platform/Coding.h"

namespace zenolt {
namespace {

using fixtures::ImageRecipe;
using fixtures::MakeIco16;
using fixtures::MakeIcoFile;
using fixtures::Palette16;

// These are the converter's own LastError texts, the first for a failed icon read and the second
// for a failed bitmap write. The reader and the writer set separate, more specific messages.
constexpr char kReadFailed[] = "Could not convert Icon to Bitmap";
constexpr char kWriteFailed[] = "General Executable Icon Conversion Failure";

// Index (x + 2y) % 16 everywhere; transparent where the predicate says.
std::string PatternIcon(const std::function<bool(int, int)>& transparent) {
    std::vector<uint8_t> index(1024);
    std::vector<bool> clear(1024);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // For example, pixel (3, 1) gets index 5, which the icon-object test checks.
            index[size_t(y * 32 + x)] = uint8_t((x + 2 * y) % 16);
            clear[size_t(y * 32 + x)] = transparent(x, y);
        }
    return MakeIco16(index, clear);
}

// The palette index of pixel (x, y), top row first, in a 630-byte bitmap.
int BitmapPixel(const std::string& bmp, int x, int y) {
    // The bitmap stores rows bottom up, 16 bytes per row for 32 pixels at four bits, with the left
    // pixel of each pair in the high nibble. Pixel (0, 0) is the high nibble of byte
    // kBitmapPixelOffset + 496.
    const uint8_t byte = uint8_t(bmp[kBitmapPixelOffset + size_t((31 - y) * 16 + x / 2)]);
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
}

TEST(IcoBmpTest, LeftHalfTransparentGivesIndex15ThereAndOwnColoursElsewhere) {
    TIcoBmp converter;
    std::string bmp;
    ASSERT_TRUE(converter.ConvertIconBytes(PatternIcon([](int x, int) { return x < 16; }), &bmp));
    ASSERT_EQ(bmp.size(), 630u);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(BitmapPixel(bmp, x, y), x < 16 ? 15 : (x + 2 * y) % 16) << x << "," << y;
    EXPECT_EQ(converter.LastError(), "");
}

TEST(IcoBmpTest, BitmapIsExactlyTheExpectedBytes) {
    // A checkerboard of transparent pixels over index (x + 2y) % 16; the icon's header carries
    // resolutions and colour counts, which the bitmap keeps.
    std::string icon = PatternIcon([](int x, int y) { return (x + y) % 2 == 0; });
    // Offset 22 skips the 6-byte directory header and one 16-byte entry, so h points at the
    // image's 40-byte bitmap header. Offsets 24 to 36 there hold the two resolutions, the colours
    // used and the important colours.
    auto* h = reinterpret_cast<uint8_t*>(icon.data()) + 22;
    EncodeLE32(h + 24, 2835);
    EncodeLE32(h + 28, 2836);
    EncodeLE32(h + 32, 16);
    EncodeLE32(h + 36, 3);

    std::string expected;
    // The 14-byte file header holds a total size of 630, a reserved zero and a pixel offset of 118
    // = 14 + 40 + 64 palette bytes.
    expected += "BM";
    PutLE32(&expected, 630);
    PutLE32(&expected, 0);
    PutLE32(&expected, 118);
    PutLE32(&expected, 40);
    PutLE32(&expected, 32);
    // The icon's header counts 64 rows, colour image and mask together; the bitmap has only the 32
    // colour rows.
    PutLE32(&expected, 32);  // halved
    PutLE16(&expected, 1);
    PutLE16(&expected, 4);
    PutLE32(&expected, 0);
    // The pixel data is uncompressed: 512 = 32 rows of 16 bytes, and 118 + 512 = 630.
    PutLE32(&expected, 512);
    PutLE32(&expected, 2835);
    PutLE32(&expected, 2836);
    PutLE32(&expected, 16);
    PutLE32(&expected, 3);
    for (int i = 0; i < 16; ++i) {
        const Rgba c = Palette16(i);
        // Each palette entry is stored as blue, green, red, then a zero byte.
        expected += {char(c.b), char(c.g), char(c.r), '\0'};
    }
    for (int row = 0; row < 32; ++row) {
        const int y = 31 - row;
        for (int x = 0; x < 32; x += 2) {
            // Squares where x + y is even are transparent and become index 15.
            auto value = [&](int px) { return (px + y) % 2 == 0 ? 15 : (px + 2 * y) % 16; };
            expected += char((value(x) << 4) | value(x + 1));
        }
    }
    ASSERT_EQ(expected.size(), 630u);

    TIcoBmp converter;
    std::string bmp;
    ASSERT_TRUE(converter.ConvertIconBytes(icon, &bmp));
    EXPECT_EQ(bmp, expected);
}

TEST(IcoBmpTest, OnlyTheLowFourBitsOfTheTransparentColourMapAreUsed) {
    // The pixel at (0, 0) is transparent; its neighbour in the same byte is opaque.
    const std::string icon = PatternIcon([](int x, int y) { return x == 0 && y == 0; });
    const struct {
        uint8_t map;
        int index;
    } cases[] = {{255, 15}, {0, 0}, {0x37, 7}, {0xF0, 0}, {0x0A, 10}};
    for (const auto& c : cases) {
        TIcoBmp converter;
        converter.SetTransparentColorMap(c.map);
        std::string bmp;
        ASSERT_TRUE(converter.ConvertIconBytes(icon, &bmp));
        EXPECT_EQ(BitmapPixel(bmp, 0, 0), c.index) << int(c.map);
        // Pixel (1, 0) has index (1 + 2 * 0) % 16 = 1 and is opaque. It shares a byte with (0, 0)
        // but must not take the map's value.
        EXPECT_EQ(BitmapPixel(bmp, 1, 0), 1) << "the opaque neighbour keeps its colour";
    }
    // A new converter's map is 255, which is why transparent pixels default to index 15.
    EXPECT_EQ(TIcoBmp().TransparentColorMap(), 255);
}

// Icon files with several entries: which one is read.
TEST(IcoBmpTest, ChoosesTheFirst32By32SixteenColourEntryElseTheLast) {
    auto recipe = [](int size, int bits, int index) {
        ImageRecipe s;
        s.width = s.height = size;
        s.bits = bits;
        s.paint = fixtures::Solid(Palette16(index));
        return s;
    };
    // Only a 32 x 32 entry with 4 bits per pixel is accepted, and the first such entry wins.
    // Without one, the last entry is read and fails with the general conversion message, whatever
    // its size or depth.
    const struct {
        const char* name;
        std::vector<ImageRecipe> entries;
        bool ok;
        int colour;  // of the converted bitmap
        const char* read_message;
    } cases[] = {
        {"16x16 first, 32x32 second", {recipe(16, 4, 9), recipe(32, 4, 12)}, true, 12, ""},
        {"32x32 first", {recipe(32, 4, 2), recipe(16, 4, 9)}, true, 2, ""},
        {"8-bit 32x32 before 4-bit", {recipe(32, 8, 9), recipe(32, 4, 4)}, true, 4, ""},
        {"two 16-colour, first wins", {recipe(32, 4, 3), recipe(32, 4, 5)}, true, 3, ""},
        {"none fits: the last is read",
         {recipe(16, 4, 9), recipe(48, 4, 4)},
         false,
         0,
         kMsgGeneralConversion},
        {"none fits: the last, 8-bit, is read",
         {recipe(48, 4, 9), recipe(32, 8, 4)},
         false,
         0,
         kMsgGeneralConversion},
    };
    for (const auto& c : cases) {
        const std::string icon = MakeIcoFile(c.entries);
        IconImage16 image;
        std::string message;
        // The reader and the converter see the same file, so their choice of entry must agree.
        EXPECT_EQ(ReadIconFile16(icon, &image, &message), c.ok) << c.name;
        EXPECT_EQ(message, c.read_message) << c.name;
        TIcoBmp converter;
        std::string bmp;
        ASSERT_EQ(converter.ConvertIconBytes(icon, &bmp), c.ok) << c.name;
        if (c.ok) {
            // Every entry is one solid colour, so a single pixel shows which entry was read.
            EXPECT_EQ(BitmapPixel(bmp, 5, 5), c.colour) << c.name;
        }
    }
}

TEST(IcoBmpTest, DeeperOrCompressedIconsFailWithBothMessages) {
    auto recipe = [](int bits, bool png) {
        ImageRecipe s;
        s.bits = bits;
        s.png = png;
        s.paint = fixtures::Solid(Rgba{10, 200, 30, 255});
        return s;
    };
    const struct {
        const char* name;
        ImageRecipe recipe;
    } cases[] = {{"256 colours", recipe(8, false)},
                 {"true colour", recipe(24, false)},
                 {"32-bit", recipe(32, false)},
                 {"2 colours", recipe(1, false)},
                 {"PNG", recipe(32, true)}};
    for (const auto& c : cases) {
        const std::string icon = MakeIcoFile({c.recipe});
        IconImage16 image;
        std::string message;
        // Only unpacked 4-bit images reach the bitmap; 1-, 8-, 24- and 32-bit and PNG images all
        // fail with the general message.
        EXPECT_FALSE(ReadIconFile16(icon, &image, &message)) << c.name;
        EXPECT_EQ(message, kMsgGeneralConversion) << c.name;

        TIcoBmp converter;
        int fails = 0;
        TIcoBmp* sender = nullptr;
        // The fail callback receives the converter itself and runs once for each failed
        // conversion.
        converter.SetOnFail([&](TIcoBmp* s) {
            ++fails;
            sender = s;
        });
        std::string bmp = "unchanged";
        EXPECT_FALSE(converter.ConvertIconBytes(icon, &bmp)) << c.name;
        EXPECT_EQ(converter.LastError(), kReadFailed) << c.name;
        EXPECT_EQ(fails, 1) << c.name;
        EXPECT_EQ(sender, &converter) << c.name;
        // A failed conversion leaves the output string as it was.
        EXPECT_EQ(bmp, "unchanged") << c.name;
    }
}

// Damaged working icon files: the read's own message, then the converter's.
TEST(IcoBmpTest, ReadFailuresGiveTheirMessages) {
    const std::string good = PatternIcon([](int, int) { return false; });
    // 766 = 22 + 40 header bytes + 64 palette bytes + 512 pixel bytes + 128 mask bytes, which the
    // cut offsets below rely on.
    ASSERT_EQ(good.size(), 766u);
    auto cut = [&](size_t n) { return good.substr(0, n); };
    auto patched = [&](size_t at, uint32_t value, int width) {
        std::string s = good;
        auto* p = reinterpret_cast<uint8_t*>(s.data()) + at;
        if (width == 2) {
            EncodeLE16(p, uint16_t(value));
        } else {
            EncodeLE32(p, value);
        }
        return s;
    };
    // Files shorter than the 6-byte directory header fail with an empty message. Directory and
    // image-header damage, including an offset of 0xFFFFFFF0 whose sum with the length would wrap,
    // gives kMsgIconHeader. A height of 32 is wrong because the header counts colour and mask
    // rows. Wrong sizes and depths give the general message, and each data section cut one byte
    // short gives its own message.
    const struct {
        const char* name;
        std::string file;
        const char* message;
    } cases[] = {
        {"empty file", "", ""},
        {"shorter than the directory header", cut(5), ""},
        {"entry cut short", cut(6 + 10), kMsgIconHeader},
        {"second entry missing", patched(4, 2, 2).substr(0, 22), kMsgIconHeader},
        {"no entries", patched(4, 0, 2), kMsgIconHeader},
        {"image offset past the end", patched(18, 5000, 4), kMsgIconHeader},
        {"image offset near 4 GiB", patched(18, 0xFFFFFFF0u, 4), kMsgIconHeader},
        {"image header cut short", cut(22 + 39), kMsgIconHeader},
        {"width 16", patched(22 + 4, 16, 4), kMsgGeneralConversion},
        {"height 32", patched(22 + 8, 32, 4), kMsgGeneralConversion},
        {"8 bits per pixel", patched(22 + 14, 8, 2), kMsgGeneralConversion},
        {"palette cut short", cut(22 + 40 + 63), kMsgBitmapFile},
        {"colour image cut short", cut(22 + 40 + 64 + 511), kMsgBitmapFile},
        {"mask cut short", cut(22 + 40 + 64 + 512 + 127), kMsgIconFile},
    };
    for (const auto& c : cases) {
        IconImage16 image;
        // The message starts out non-empty, so even the cases that expect an empty message prove
        // that the read clears it.
        std::string message = "stale";
        EXPECT_FALSE(ReadIconFile16(c.file, &image, &message)) << c.name;
        EXPECT_EQ(message, c.message) << c.name;

        TIcoBmp converter;
        int fails = 0;
        converter.SetOnFail([&](TIcoBmp*) { ++fails; });
        std::string bmp;
        EXPECT_FALSE(converter.ConvertIconBytes(c.file, &bmp)) << c.name;
        EXPECT_EQ(converter.LastError(), kReadFailed) << c.name;
        EXPECT_EQ(fails, 1) << c.name;
        EXPECT_EQ(converter.WorkingIconFile(), c.file) << "kept after a failure: " << c.name;
    }
    IconImage16 image;
    std::string message = "stale";
    EXPECT_TRUE(ReadIconFile16(good, &image, &message));
    EXPECT_EQ(message, "");
}

TEST(IcoBmpTest, WriterFailuresGiveTheirMessages) {
    const std::string icon = PatternIcon([](int x, int) { return x > 20; });
    IconImage16 image;
    std::string message;
    ASSERT_TRUE(ReadIconFile16(icon, &image, &message));
    // The pixels are built with map 255, the converter's default, and reused for every writer
    // case.
    const auto pixels = BuildBitmapPixels(image, 255);

    // Capacity is how many bytes the failing file accepts. 13, 53, 117 and 629 stop one byte short
    // of the file header, the bitmap header, the palette and the whole bitmap, and every capacity
    // under 630 fails. When closing also fails, the close message is expected even though the
    // write also ran out at 20 bytes.
    const struct {
        size_t capacity;
        bool close_fails;
        const char* message;  // empty: success
    } cases[] = {
        {0, false, kMsgBitmapWrite},  {13, false, kMsgBitmapWrite},  {14, false, kMsgBitmapWrite},
        {53, false, kMsgBitmapWrite}, {117, false, kMsgBitmapWrite}, {629, false, kMsgBitmapWrite},
        {630, true, kMsgBitmapClose}, {20, true, kMsgBitmapClose},   {630, false, ""},
    };
    for (const auto& c : cases) {
        WorkingFile file = WorkingFile::Failing(c.capacity, c.close_fails);
        message.clear();
        const bool ok = WriteBitmapFile(image, pixels, &file, &message);
        // An empty expected message means the write must succeed.
        EXPECT_EQ(ok, *c.message == '\0') << c.capacity;
        EXPECT_EQ(message, c.message) << c.capacity;

        TIcoBmp converter;
        // The same failing file is injected into the converter, which must then report its own
        // write-failure text and call the fail callback once.
        converter.SetWorkingBitmapFileForTest(WorkingFile::Failing(c.capacity, c.close_fails));
        int fails = 0;
        converter.SetOnFail([&](TIcoBmp*) { ++fails; });
        std::string bmp;
        EXPECT_EQ(converter.ConvertIconBytes(icon, &bmp), ok) << c.capacity;
        // LastError is empty on success only because each converter here is new.
        EXPECT_EQ(converter.LastError(), ok ? "" : kWriteFailed) << c.capacity;
        EXPECT_EQ(fails, ok ? 0 : 1) << c.capacity;
    }
}

TEST(IcoBmpTest, WorkingFilesAreKeptAfterAFailureAndClearedAfterASuccess) {
    TIcoBmp converter;
    const std::string bad =
        MakeIcoFile({ImageRecipe{32, 32, 8, false, fixtures::Solid(Palette16(3))}});
    std::string bmp;
    // An 8-bit icon fails to read, and the input stays as the working icon file.
    ASSERT_FALSE(converter.ConvertIconBytes(bad, &bmp));
    EXPECT_EQ(converter.WorkingIconFile(), bad);
    EXPECT_EQ(converter.LastError(), kReadFailed);

    ASSERT_TRUE(converter.ConvertIconBytes(PatternIcon([](int, int) { return false; }), &bmp));
    EXPECT_EQ(converter.WorkingIconFile(), "");
    EXPECT_EQ(converter.WorkingBitmapFile(), "");
    // The message of the last failure stays until the next failure.
    EXPECT_EQ(converter.LastError(), kReadFailed);
}

// The icon object's writer decides what converts.
TEST(IcoBmpTest, IconObjectsConvertAccordingToTheirKind) {
    IconPicture picture;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) picture.at(x, y) = x < 8 ? Rgba{} : Rgba{250, 5, 5, 255};

    TIcoBmp converter;
    std::string bmp;
    ASSERT_TRUE(converter.ConvertIcon(TIcon::FromPicture(picture), &bmp));
    EXPECT_EQ(BitmapPixel(bmp, 0, 0), 15);
    EXPECT_EQ(BitmapPixel(bmp, 20, 0), 9) << "nearest standard colour: red";

    const std::string sixteen = PatternIcon([](int, int) { return false; });
    ASSERT_TRUE(converter.ConvertIcon(TIcon::FromFileBytes(sixteen), &bmp));
    // (3 + 2 * 1) % 16 = 5, so the file bytes of a 16-colour icon convert as they are.
    EXPECT_EQ(BitmapPixel(bmp, 3, 1), 5);

    // The default icon is 1 bit per pixel, so the read fails and its saved bytes stay as the
    // working icon file.
    EXPECT_FALSE(converter.ConvertIcon(TIcon::Default(), &bmp)) << "two colours";
    EXPECT_EQ(converter.LastError(), kReadFailed);
    EXPECT_EQ(converter.WorkingIconFile(), TIcon::Default().SaveToBytes());

    // An empty icon saves no bytes, so the conversion fails and the working icon file is empty.
    EXPECT_FALSE(converter.ConvertIcon(TIcon(), &bmp)) << "an empty picture writes nothing";
    EXPECT_EQ(converter.WorkingIconFile(), "");
}

}  // namespace
}  // namespace zenolt
