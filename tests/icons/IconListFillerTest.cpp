// The icon-list filler: what one found file adds, the limit checked once per file, and a list
// that only grows.

#include "icons/IconListFiller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "IconFixtures.h"

namespace zenolt {
namespace {

using fixtures::ImageRecipe;
using fixtures::MakeIcoFile;
using fixtures::MakeImage;
using fixtures::MakeNeFile;
using fixtures::NeGroup;
using fixtures::Palette16;
using fixtures::Solid;

// Builds an NE program with count icon groups, ids 1 to count, each holding one 32 x 32 4-bit
// image of a single colour. Group i gets palette colour (first_colour + i) % 16, so with the
// default 1 five icons show colours 1 to 5, and colours past 15 wrap round to 0. Passing true adds
// a resource that is not an icon, so the program is not made of icons alone.
std::string ProgramWithIcons(int count, int first_colour = 1) {
    std::vector<NeGroup> groups;
    for (int i = 0; i < count; ++i) {
        groups.push_back({"",
                          uint16_t(i + 1),
                          {MakeImage(ImageRecipe{32, 32, 4, false,
                                                 Solid(Palette16((first_colour + i) % 16))})}});
    }
    return MakeNeFile(groups, true);
}

// Files are fed one at a time. After each one, both the list and the count must have grown by
// exactly that file's icons, so a file that is no icon source must add nothing without stopping
// later files.
TEST(IconListFillerTest, EachFileAddsItsIconsInOrder) {
    fixtures::TempDir dir;
    const std::string five = dir.Write("FIVE.EXE", ProgramWithIcons(5));
    const std::string ico =
        dir.Write("disk.ico", MakeIcoFile({ImageRecipe{32, 32, 4, false, Solid(Palette16(12))}}));
    const struct {
        const char* name;
        std::string path;
        size_t added;
    } cases[] = {
        {"program with five icons", five, 5},
        {"icon file", ico, 1},
        {"library without icons", dir.Write("none.dll", MakeNeFile({}, true)), 0},
        {"data file named .exe", dir.Write("data.exe", std::string(5000, 'x')), 0},
        {"empty file", dir.Write("empty.ico", ""), 0},
        {"missing file", dir.path() + "/gone.exe", 0},
        {"directory", dir.path(), 0},
        {"FIFO named .exe (must not hang)",
         [&] {
             // The FIFO is made while the case table is built, so the path already exists when it
             // is fed. Opening it for reading would block until a writer appears, and none ever
             // does here.
             const std::string fifo = dir.path() + "/pipe.exe";
             EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
             return fifo;
         }(),
         0},
    };
    IconListFiller filler;
    filler.Start();
    size_t total = 0;
    // total is the running sum of what each case adds, so every step checks the size so far and
    // not only the end result.
    for (const auto& c : cases) {
        filler.FileIterator2FoundFile(c.path);
        total += c.added;
        EXPECT_EQ(filler.Items().size(), total) << c.name;
        EXPECT_EQ(size_t(filler.IconCount()), total) << c.name;
    }
    const auto& items = filler.Items();
    // Items 0 to 4 come from FIVE.EXE in resource order. Item i shows Palette16(1 + i) because
    // ProgramWithIcons starts at colour 1, and any inner pixel of a solid image, here (9, 9), has
    // that colour.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(items[size_t(i)].source_path, five);
        EXPECT_EQ(items[size_t(i)].source_index, i);
        EXPECT_EQ(items[size_t(i)].picture.at(9, 9), Palette16(1 + i));
    }
    EXPECT_EQ(items[5].source_path, ico);
    EXPECT_EQ(items[5].source_index, 0);
}

// The limit is 200 and it is compared against the count before a file is read. At 199 the next
// file is taken whole, giving 209, and from then on 209 > 200 skips every file.
TEST(IconListFillerTest, TheLimitIsCheckedOncePerFileBeforeItsIcons) {
    fixtures::TempDir dir;
    const std::string many = dir.Write("many.exe", ProgramWithIcons(199));
    const std::string ten = dir.Write("ten.exe", ProgramWithIcons(10));
    const std::string one =
        dir.Write("one.ico", MakeIcoFile({ImageRecipe{32, 32, 4, false, Solid(Palette16(3))}}));

    IconListFiller filler;
    filler.Start();
    filler.FileIterator2FoundFile(many);
    EXPECT_EQ(filler.IconCount(), 199);
    filler.FileIterator2FoundFile(ten);
    EXPECT_EQ(filler.IconCount(), 209) << "the last file taken goes past the limit";
    filler.FileIterator2FoundFile(one);
    filler.FileIterator2FoundFile(ten);
    EXPECT_EQ(filler.IconCount(), 209) << "later files are skipped";
    EXPECT_EQ(filler.Items().size(), 209u);
    EXPECT_EQ(filler.IconLimit(), 200);

    // Exactly at the limit is not above it: the next file is still taken.
    IconListFiller at_limit;
    at_limit.Start();
    at_limit.FileIterator2FoundFile(many);
    at_limit.FileIterator2FoundFile(one);
    EXPECT_EQ(at_limit.IconCount(), 200);
    at_limit.FileIterator2FoundFile(one);
    EXPECT_EQ(at_limit.IconCount(), 201);
    at_limit.FileIterator2FoundFile(one);
    EXPECT_EQ(at_limit.IconCount(), 201);
}

// Start sets IconCount back to 0, but Items keeps what earlier runs added. After run 2 there are 6
// items, and item 4, the second icon of run 2, must equal item 1, the second icon of run 1.
TEST(IconListFillerTest, EachRunAppendsWithoutClearing) {
    fixtures::TempDir dir;
    const std::string three = dir.Write("three.exe", ProgramWithIcons(3));
    IconListFiller filler;
    for (int run = 1; run <= 2; ++run) {
        filler.Start();
        EXPECT_EQ(filler.IconCount(), 0);
        filler.FileIterator2FoundFile(three);
        EXPECT_EQ(filler.IconCount(), 3);
        EXPECT_EQ(filler.Items().size(), size_t(3 * run)) << "run " << run;
    }
    EXPECT_EQ(filler.Items()[4].picture, filler.Items()[1].picture);
}

}  // namespace
}  // namespace zenolt
