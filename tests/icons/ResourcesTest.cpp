// Icons of programs and libraries: NE files made in code, PE files made by the MinGW binutils,
// and where icoutils is installed, our count and order checked against it.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "IconFixtures.h"
#include "icons/IcoFile.h"
#include "icons/IconExtractor.h"
#include "icons/NeResources.h"
#include "icons/PeResources.h"
#include "platform/FileByteSource.h"

namespace zenolt {
namespace {

using fixtures::ImageRecipe;
using fixtures::MakeImage;
using fixtures::MakeNeFile;
using fixtures::NeGroup;
using fixtures::Palette16;
using fixtures::Solid;

// A square 4-bit image of side size, filled with one standard palette colour, ready to be placed
// as an icon resource.
std::string Image16(int index, int size = 32) {
    return MakeImage(ImageRecipe{size, size, 4, false, Solid(Palette16(index))});
}

// Group names in extraction order, so whole sequences can be compared with one EXPECT_EQ.
std::vector<std::string> Names(const std::vector<ResourceIcon>& icons) {
    std::vector<std::string> names;
    for (const ResourceIcon& icon : icons) names.push_back(icon.name);
    return names;
}

// Decodes the assembled icon file and samples pixel (16, 16), which lies inside any 32 x 32 image.
// A decode failure returns a fixed colour, so it shows up as a mismatch instead of a null
// dereference.
Rgba Shown(const ResourceIcon& icon) {
    const auto picture = IcoFilePicture(icon.icon_file);
    return picture ? picture->at(16, 16) : Rgba{1, 2, 3, 4};
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, which is
// what the damaged-copy test guards against with ASSERT_FALSE.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The groups are given out of id order and mix names with numbers. Extraction must keep table
// order and report numeric ids as decimal text, and group i must show colour i + 1.
TEST(NeResourcesTest, FiveIconsInTableOrderWithTheirNames) {
    const std::string ne = MakeNeFile({{"", 5, {Image16(1)}},
                                       {"DISKS", 1, {Image16(2)}},
                                       {"", 2, {Image16(3)}},
                                       {"", 300, {Image16(4)}},
                                       {"ZIP", 1, {Image16(5)}}},
                                      true);
    MemoryByteSource src(ne);
    // The same bytes must be recognised as NE and must not also pass as PE.
    ASSERT_TRUE(IsNeFile(src));
    EXPECT_FALSE(IsPeFile(src));
    const auto icons = ExtractIcons(src);
    EXPECT_EQ(Names(icons), (std::vector<std::string>{"5", "DISKS", "2", "300", "ZIP"}));
    ASSERT_EQ(icons.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Shown(icons[size_t(i)]), Palette16(i + 1)) << i;
}

TEST(NeResourcesTest, GroupsOfSeveralImagesAndBrokenGroups) {
    // One group of three images (the 32 x 32 one in the middle), then a group naming an icon that
    // is not there, then a good one again.
    std::string ne = MakeNeFile({{"", 1, {Image16(9, 16), Image16(10), Image16(11, 48)}},
                                 {"", 2, {Image16(12)}},
                                 {"", 3, {Image16(13)}}});
    // The second group's only image is icon resource 4: its entry ends in the image's size and
    // that ID. Make it name icon 77, which is not there.
    std::string tail(6, '\0');
    // Builds the 6-byte pattern: the image size as little-endian 32 bits (low byte first), then
    // the id as 16 bits, low byte 4 and high byte 0.
    const uint32_t size = uint32_t(Image16(12).size());
    for (int i = 0; i < 4; ++i) tail[size_t(i)] = char(size >> (8 * i));
    tail[4] = 4;
    // find takes the first match, which must be the second group's entry; changing byte at + 4
    // turns the id's low byte from 4 into 77.
    const size_t at = ne.find(tail);
    ASSERT_NE(at, std::string::npos);
    ne[at + 4] = 77;

    MemoryByteSource src(ne);
    const auto icons = ExtractIcons(src);
    // Three groups minus the broken one leaves two.
    ASSERT_EQ(icons.size(), 2u) << "the broken group is no icon";
    std::vector<IcoEntry> entries;
    // All three images of the first group must survive into its icon file.
    ASSERT_TRUE(ReadIcoEntries(icons[0].icon_file, &entries));
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(Shown(icons[0]), Palette16(10)) << "its 32 x 32 image";
    EXPECT_EQ(Shown(icons[1]), Palette16(13));
}

// Each case is bytes that must give an empty list, neither a partial result nor a crash.
TEST(NeResourcesTest, LibrariesWithoutIconsAndDataFilesYieldNone) {
    std::string damaged = MakeNeFile({{"", 1, {Image16(3)}}});
    damaged[0x40 + 0x24] = char(0xF0);  // resource table far past the end
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"library with a data resource only", MakeNeFile({}, true)},
        {"empty file", ""},
        {"MZ and nothing else", "MZ"},
        {"MZ header pointing past the end",
         [] {
             // 64 zero bytes with the MZ signature; bytes 0x3C and 0x3D make the little-endian
             // offset 0xFFFF, far beyond these 64 bytes.
             std::string s(64, '\0');
             s[0] = 'M';
             s[1] = 'Z';
             s[0x3C] = char(0xFF);
             s[0x3D] = char(0xFF);
             return s;
         }()},
        {"text named .exe", "This is not a program, only some text.\n"},
        {"resource table past the end", damaged},
    };
    for (const auto& c : cases) {
        MemoryByteSource src(c.bytes);
        EXPECT_TRUE(ExtractIcons(src).empty()) << c.name;
    }
}

// PE samples exist only if the build found the MinGW tools. SetUp skips every test without them,
// and Fixture still compiles without the macro by returning the bare name, which is never used
// after a skip.
class PeResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef ZENOLT_ICON_PE_DIR
        GTEST_SKIP() << "the MinGW binutils were not found when building";
#endif
    }
    static std::string Fixture(const char* name) {
#ifdef ZENOLT_ICON_PE_DIR
        return std::string(ZENOLT_ICON_PE_DIR) + "/" + name;
#else
        return name;
#endif
    }
};

TEST_F(PeResourcesTest, ProgramsAndLibrariesOfBothWidthsListTheirIconsInDirectoryOrder) {
    // Names come before numbers, and numbers rise; both files must list their groups in this
    // order.
    const std::vector<std::string> order = {"ALPHA", "ZETA", "2", "7", "300"};
    // The icons behind those names: folder, dvd, floppy, cd, music, each of the icons dir.
    const std::vector<std::string> files = {"folder", "dvd", "floppy", "cd", "music"};
    // A 64-bit program and a 32-bit library must both give the same five icons.
    for (const char* name : {"multi64.exe", "multi32.dll"}) {
        const auto src = FileByteSource::Open(Fixture(name));
        ASSERT_TRUE(src) << name;
        EXPECT_TRUE(IsPeFile(*src)) << name;
        const auto icons = ExtractIcons(*src);
        EXPECT_EQ(Names(icons), order) << name;
        ASSERT_EQ(icons.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string ico =
                ReadFile(std::string(ZENOLT_ICON_FILES_DIR) + "/" + files[i] + ".ico");
            EXPECT_EQ(IcoFilePicture(icons[i].icon_file), IcoFilePicture(ico)) << name << " " << i;
            // Assembled from the resources, the icon file is the original byte for byte.
            EXPECT_EQ(icons[i].icon_file, ico) << name << " " << i;
        }
    }
    // A valid PE library with no icon groups is still PE, yet yields nothing.
    const auto data = FileByteSource::Open(Fixture("data64.dll"));
    ASSERT_TRUE(data);
    EXPECT_TRUE(IsPeFile(*data));
    EXPECT_TRUE(ExtractIcons(*data).empty());
}

TEST_F(PeResourcesTest, ExtractIconGivesTheNthIconOrNothing) {
    // Index 2 is the third group, "2", which is the floppy icon; saving it must reproduce that
    // icon file byte for byte.
    const auto third = ExtractIcon(Fixture("multi64.exe"), 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->SaveToBytes(), ReadFile(std::string(ZENOLT_ICON_FILES_DIR) + "/floppy.ico"));
    // 5 is one past the last of five; -1, a library with no icons and a missing file must all give
    // nothing.
    EXPECT_FALSE(ExtractIcon(Fixture("multi64.exe"), 5));
    EXPECT_FALSE(ExtractIcon(Fixture("multi64.exe"), -1));
    EXPECT_FALSE(ExtractIcon(Fixture("data64.dll"), 0));
    EXPECT_FALSE(ExtractIcon(Fixture("no such file.exe"), 0));
}

TEST_F(PeResourcesTest, DamagedCopiesNeverReadOutsideTheFile) {
    // Every prefix and a byte flipped at every 7th place: no crash, no more icons than the whole.
    const std::string whole = ReadFile(Fixture("multi64.exe"));
    ASSERT_FALSE(whole.empty());
    // Every 97th prefix length is tried, from 0 upward, to keep the run short. A truncated file
    // may lose icons but can never gain any.
    for (size_t n = 0; n < whole.size(); n += 97) {
        MemoryByteSource src(std::string_view(whole).substr(0, n));
        EXPECT_LE(ExtractIcons(src).size(), 5u);
    }
    for (size_t i = 0; i < whole.size(); i += 7) {
        std::string bytes = whole;
        // The byte is inverted. Each icon that still comes out is decoded too, so damaged icon
        // files also reach the picture reader; only the absence of a crash is checked.
        bytes[i] = char(~bytes[i]);
        MemoryByteSource src(bytes);
        for (const ResourceIcon& icon : ExtractIcons(src)) (void)IcoFilePicture(icon.icon_file);
    }
}

// icoutils reads resources on its own; our order and count must be its.
std::string RunCommand(const std::string& command) {
    // Runs a shell command and collects everything it prints. If popen fails, the result is empty,
    // which then shows up as a mismatch.
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<std::string> WrestoolGroupNames(const std::string& path) {
    std::vector<std::string> names;
    std::istringstream lines(
        RunCommand(std::string(ZENOLT_WRESTOOL) + " -l --type=14 '" + path + "'"));
    for (std::string line; std::getline(lines, line);) {
        // Lines without --name= are skipped. The name runs up to the next space, or to the end of
        // the line when there is none.
        const size_t at = line.find("--name=");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 7, line.find(' ', at) - at - 7);
        // Quoted names lose their first and last character, so --name='DISKS' gives DISKS while
        // --name=5 stays 5.
        if (!name.empty() && name.front() == '\'') name = name.substr(1, name.size() - 2);
        names.push_back(name);
    }
    return names;
}

// For each file, our group names must equal wrestool's, and for each group the number of images we
// assembled must equal the lines icotool lists for it.
TEST(IcoutilsTest, CountOrderAndImagesMatchIcoutils) {
#if !defined(ZENOLT_WRESTOOL) || !defined(ZENOLT_ICOTOOL)
    GTEST_SKIP() << "icoutils is not installed";
#else
    fixtures::TempDir dir;
    std::vector<std::string> files = {
        dir.Write("five.exe", MakeNeFile({{"", 5, {Image16(1)}},
                                          {"DISKS", 1, {Image16(2), Image16(3, 16)}},
                                          {"", 2, {Image16(3)}},
                                          {"", 300, {Image16(4)}},
                                          {"ZIP", 1, {Image16(5)}}})),
    };
#ifdef ZENOLT_ICON_PE_DIR
    files.push_back(std::string(ZENOLT_ICON_PE_DIR) + "/multi64.exe");
    files.push_back(std::string(ZENOLT_ICON_PE_DIR) + "/multi32.dll");
#endif
    for (const std::string& path : files) {
        const auto src = FileByteSource::Open(path);
        ASSERT_TRUE(src) << path;
        const auto icons = ExtractIcons(*src);
        const auto names = WrestoolGroupNames(path);
        EXPECT_EQ(Names(icons), names) << path;
        // The loop stops at the shorter list, so a count mismatch already reported cannot index
        // past either list.
        for (size_t i = 0; i < icons.size() && i < names.size(); ++i) {
            const std::string listed =
                RunCommand(std::string(ZENOLT_WRESTOOL) + " -x --type=14 --name=" + names[i] +
                           " '" + path + "' | " + ZENOLT_ICOTOOL + " -l -");
            std::vector<IcoEntry> entries;
            ASSERT_TRUE(ReadIcoEntries(icons[i].icon_file, &entries));
            size_t images = 0;
            for (char c : listed) images += c == '\n';
            EXPECT_EQ(entries.size(), images) << path << " " << names[i];
        }
    }
#endif
}

}  // namespace
}  // namespace zenolt
