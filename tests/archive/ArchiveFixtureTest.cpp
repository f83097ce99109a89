// Archives made by the real archivers (and our ZOO generator), listed entry by entry.

#include <gtest/gtest.h>

#include "catalog/archive/ArchiveReader.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace zenolt {
namespace {

using test::Dos;

struct Expected {
    std::string name;
    uint64_t size;
    uint32_t datetime;
    uint8_t attr;
    std::string comment;
};

struct FixtureCase {
    std::string file;
    int kind;
    std::vector<Expected> entries;
};

const uint32_t kReadme = Dos(2001, 2, 3, 4, 5, 6);
const uint32_t kChapter = Dos(1999, 12, 31, 23, 59, 58);
const uint32_t kBig = Dos(2010, 6, 15, 12, 30, 0);

std::vector<FixtureCase> Cases() {
    return {
        // ZIP: central-directory order, a single blank for no comment, comments cut to 25.
        {"three.zip",
         kArchiveZip,
         {{"README.TXT", 11, kReadme, 0, " "},
          {"DOCS/CHAPTER", 100, kChapter, 0, " "},
          {"BIG.BIN", 23800, kBig, 0, "Big binary file for the c"}}},
        {"attrs.zip",
         kArchiveZip,
         {{"DOCS/", 0, Dos(2005, 5, 5, 5, 5, 4), 16, " "}, {"LOCKED.TXT", 6, kBig, 1, " "}}},
        {"utf8.zip", kArchiveZip, {{"caf\xC3\xA9.txt", 5, kBig, 0, " "}}},
        // The end record lies more than 2000 bytes before the end: nothing, and no message.
        {"long-comment.zip", kArchiveZip, {}},
        // ARC and PAK: one reader; attribute 0 and two blanks.
        {"two.arc",
         kArchiveArc,
         {{"BIG.BIN", 23800, kBig, 0, "  "}, {"README.TXT", 11, kReadme, 0, "  "}}},
        {"two.pak",
         kArchivePak,
         {{"BIG.BIN", 23800, kBig, 0, "  "}, {"README.TXT", 11, kReadme, 0, "  "}}},
        // ARJ: the main header (with its archive comment) lists nothing; file comments kept.
        {"comments.arj",
         kArchiveArj,
         {{"README.TXT", 11, kReadme, 0, "Read me first"},
          {"DOCS/CHAPTER", 100, kChapter, 0, "A chapter comment that is longer than fo"},
          {"BIG.BIN", 23800, kBig, 0, ""}}},
        // LZH level 0: the last component of DOCS\CHAPTER01.TXT, then the 12-character cut.
        {"level0.lzh",
         kArchiveLzh,
         {{"README.TXT", 11, kReadme, 32, "  "},
          {"CHAPTER01.TX", 100, kChapter, 32, "  "},
          {"BIG.BIN", 23800, kBig, 32, "  "}}},
        // Level-2 headers are not read as level 0 (that would list garbage): nothing.
        {"level2.lzh", kArchiveLzh, {}},
        // ZOO: chain order, the deleted entry listed, the closing entry not.
        {"chain.zoo",
         kArchiveZoo,
         {{"README.TXT", 11, kReadme, 0, "Zoo comment"},
          {"OLD.TXT", 4, Dos(1995, 7, 8, 10, 20, 30), 0, ""},
          {"BIG.BIN", 1000, kBig, 0, ""}}},
    };
}

TEST(ArchiveFixtureTest, ListsEveryFormat) {
    const std::string& dir = test::ArchiveFixtureDir();
    for (const FixtureCase& c : Cases()) {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        EXPECT_EQ(ArchiveKindForName(c.file), c.kind);
        test::RecordingMessages messages;
        std::vector<TArchiveObject> list;
        EXPECT_EQ(ReadArchive(path, c.kind, &list, &messages), !c.entries.empty());
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_EQ(list.size(), c.entries.size());
        for (size_t i = 0; i < list.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(list[i].name, c.entries[i].name);
            EXPECT_EQ(list[i].size, c.entries[i].size);
            EXPECT_EQ(list[i].datetime, c.entries[i].datetime);
            EXPECT_EQ(list[i].attr, c.entries[i].attr);
            EXPECT_EQ(list[i].comment, c.entries[i].comment);
        }
    }
}

TEST(ArchiveFixtureTest, AppendsToTheCallersList) {
    const std::string path = test::ArchiveFixtureDir() + "/two.arc";
    std::vector<TArchiveObject> list(1);
    EXPECT_TRUE(ReadArchive(path, kArchiveArc, &list, nullptr));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].name, "BIG.BIN");
    // A kind outside 1..7 reads nothing, but the list keeps what it had.
    for (int kind : {0, 8, -1, 100}) {
        std::vector<TArchiveObject> empty;
        EXPECT_FALSE(ReadArchive(path, kind, &empty, nullptr)) << kind;
        EXPECT_TRUE(empty.empty());
        EXPECT_TRUE(ReadArchive(path, kind, &list, nullptr));
        EXPECT_EQ(list.size(), 3u);
    }
}

TEST(ArchiveFixtureTest, EachFormatReadAsAnotherListsNothingHarmful) {
    // The scan chooses the reader by extension; a ZIP named .arj must not crash or hang it.
    const std::string& dir = test::ArchiveFixtureDir();
    for (const FixtureCase& c : Cases()) {
        for (int kind = kArchiveZip; kind <= kArchiveArj; ++kind) {
            test::RecordingMessages messages;
            const auto list = ReadArchive(dir + "/" + c.file, kind, &messages);
            EXPECT_LE(messages.shown.size(), 1u) << c.file << " as " << kind;
        }
    }
}

}  // namespace
}  // namespace zenolt
