/*
 * Checks three things: that TArchiveObject::Make cuts names to 12 characters and comments to 40,
 * stopping at the first NUL and turning code page 437 bytes into UTF-8; that dates and times
 * packed with Dos are judged valid or invalid; and that ArchiveKindForName takes the kind from the
 * extension in any case.
 */
#include "catalog/archive/TArchiveObject.h"

#include <gtest/gtest.h>

#include "catalog/archive/ArchiveReader.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace zenolt {
namespace {

using test::Dos;

TEST(TArchiveObjectTest, NameAndCommentAreCutAtNulAndByCharacters) {
    struct Case {
        // The raw fields go into Make, and the other two are the expected results.
        std::string raw_name, raw_comment, name, comment;
    } cases[] = {
        {"README.TXT", "", "README.TXT", ""},
        {"DOCS/CHAPTER01.TXT", "", "DOCS/CHAPTER", ""},  // 12 characters, prefix counts
        {std::string("AB\0CDEFGH", 9), "", "AB", ""},
        {"NAME.TXT", std::string("note\0hidden", 11), "NAME.TXT", "note"},
        {std::string(50, 'c'), std::string(50, 'k'), std::string(12, 'c'), std::string(40, 'k')},
        // UTF-8 is kept and cut by characters, never inside one: 12 of 13 two-byte letters.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9",
         "",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9",
         ""},
        // Not UTF-8: code page 437 (0x82 is e-acute, 0x81 u-diaeresis).
        {"CAF\x82.TXT", "gr\x81n", "CAF\xC3\xA9.TXT", "gr\xC3\xBCn"},
        {std::string(11, 'x') + "\x82\x82", "", std::string(11, 'x') + "\xC3\xA9", ""},
    };
    // With eleven x's and two 0x82 bytes, each 0x82 becomes two UTF-8 bytes, and the 12-character
    // cut keeps only the first of them.
    for (const Case& c : cases) {
        // attr 7, datetime 9 and size 11 must come back unchanged, whatever happens to the
        // strings.
        const TArchiveObject e = TArchiveObject::Make(7, 9, 11, c.raw_name, c.raw_comment);
        EXPECT_EQ(e.name, c.name) << c.raw_name;
        EXPECT_EQ(e.comment, c.comment) << c.raw_comment;
        EXPECT_EQ(e.attr, 7);
        EXPECT_EQ(e.datetime, 9u);
        EXPECT_EQ(e.size, 11u);
    }
}

// Dos puts year−1980 from bit 25, then month, day, hour and minute, with seconds halved in the low
// five bits, so 2107 is the largest year it can hold. A second value of 60 is stored as 30, which
// no valid time has. Date and time are checked on their own: a bad date still leaves the time
// valid.
TEST(TArchiveObjectTest, PackedDateAndTimeValidity) {
    struct Case {
        uint32_t packed;
        CalendarDate date;  // empty: not a calendar date
        bool time_valid;
    } cases[] = {
        {Dos(2001, 2, 3, 4, 5, 6), {2001, 2, 3}, true},
        {Dos(1980, 1, 1, 0, 0, 0), {1980, 1, 1}, true},
        {Dos(2107, 12, 31, 23, 59, 58), {2107, 12, 31}, true},
        {0, {}, true},                          // all-zero date: day 0, month 0
        {Dos(2001, 2, 29, 0, 0, 0), {}, true},  // not a leap year
        {Dos(2000, 2, 29, 0, 0, 0), {2000, 2, 29}, true},
        {Dos(2001, 13, 1, 0, 0, 0), {}, true},
        {Dos(2001, 1, 1, 24, 0, 0), {2001, 1, 1}, false},
        {Dos(2001, 1, 1, 0, 60, 0), {2001, 1, 1}, false},
        {Dos(2001, 1, 1, 0, 0, 60), {2001, 1, 1}, false},  // seconds field 30
    };
    for (const Case& c : cases) {
        TArchiveObject e;
        e.datetime = c.packed;
        // An empty CalendarDate stands for a packed date that is not on the calendar.
        EXPECT_EQ(e.Date(), c.date) << std::hex << c.packed;
        EXPECT_EQ(e.Time().has_value(), c.time_valid) << std::hex << c.packed;
    }
    // The seconds come back doubled from the stored half: 6 is stored as 3.
    TArchiveObject e;
    e.datetime = Dos(2001, 2, 3, 4, 5, 6);
    ASSERT_TRUE(e.Time());
    EXPECT_EQ(e.Time()->hour, 4);
    EXPECT_EQ(e.Time()->minute, 5);
    EXPECT_EQ(e.Time()->second, 6);
}

// zip, arc, pak, zoo, lzh and arj match in any case, and a bare ".zip" counts too. .lha, .zipx, a
// suffix after .zip and a name with no dot give kArchiveNone.
TEST(ArchiveKindTest, KindFollowsTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        int kind;
    } cases[] = {
        {"ARCH.ZIP", kArchiveZip}, {"a.zip", kArchiveZip}, {"x.Arc", kArchiveArc},
        {"x.pak", kArchivePak},    {"x.ZOO", kArchiveZoo}, {"x.lzh", kArchiveLzh},
        {"x.arj", kArchiveArj},    {"zip", kArchiveNone},  {"x.zip.txt", kArchiveNone},
        {"x.lha", kArchiveNone},   {"x.", kArchiveNone},   {"x.zipx", kArchiveNone},
        {".zip", kArchiveZip},     {"", kArchiveNone},
    };
    for (const Case& c : cases) EXPECT_EQ(ArchiveKindForName(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace zenolt
