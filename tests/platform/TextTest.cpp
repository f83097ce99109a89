/*
 * Checks the UTF-8 text helpers. It covers telling valid byte sequences from invalid ones and
 * cutting text to a byte or character budget without splitting a multi-byte character. It also
 * covers converting between the 1252 and 437 code pages and UTF-8, encoding single code points,
 * and ASCII-only helpers for case and trailing blanks.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace zenolt {
namespace {

TEST(TextTest, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xE2\x82\xAC", true},       // euro sign
        {"\xF0\x9F\x98\x80", true},   // emoji
        {"caf\xE9", false},           // Windows-1252 e-acute
        {"\xC0\xAF", false},          // overlong slash
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // truncated
    };
    // The bytes are printed on failure to name the case.
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextTest, CutsNeverSplitACharacter) {
    const std::string text = "ab\xC3\xA9\xE2\x82\xAC";  // a b e-acute euro: 7 bytes, 4 chars
    // The 3-byte limit ends inside the two-byte e-acute (bytes 3 and 4), so the cut falls back to
    // the 2 bytes before it.
    EXPECT_EQ(CutUtf8ToBytes(text, 3), "ab");
    EXPECT_EQ(CutUtf8ToBytes(text, 4), "ab\xC3\xA9");
    // With 6 bytes the limit lands inside the three-byte euro (bytes 5 to 7), so only the
    // e-acute's end at byte 4 can be kept.
    EXPECT_EQ(CutUtf8ToBytes(text, 6), "ab\xC3\xA9");
    // A limit equal to the length returns the text unchanged.
    EXPECT_EQ(CutUtf8ToBytes(text, 7), text);
    // The limit counts characters, not bytes: a, b and e-acute, which is 4 bytes.
    EXPECT_EQ(CutUtf8ToChars(text, 3), "ab\xC3\xA9");
    EXPECT_EQ(CountUtf8Chars(text), 4u);
    // A lone byte that starts no valid sequence counts as one character, so a 2-byte cut keeps it
    // whole.
    EXPECT_EQ(CutUtf8ToBytes("x\xE9y", 2), "x\xE9");  // an invalid byte is one character
}

TEST(TextTest, CodePages) {
    EXPECT_EQ(Cp1252ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(Cp437ToUtf8("\x82t\x82"), "\xC3\xA9t\xC3\xA9");
    // A character with no 1252 form becomes a question mark, not nothing.
    EXPECT_EQ(Utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "caf\xE9 \x80 ?");
    // Text that is valid UTF-8 passes through as it is.
    EXPECT_EQ(Cp1252OrUtf8ToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    // Text that is not valid UTF-8 is read as 1252 and converted.
    EXPECT_EQ(Cp1252OrUtf8ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(Cp437OrUtf8ToUtf8("caf\x82"), "caf\xC3\xA9");
}

TEST(TextTest, AppendUtf8GivesValidUtf8ForEveryValue) {
    const struct {
        char32_t code_point;
        const char* utf8;
    } cases[] = {
        {U'A', "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, "\xEF\xBF\xBD"},  // a surrogate is no character
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // The leading x proves AppendUtf8 adds to the string and does not replace it.
        std::string out = "x";
        AppendUtf8(&out, c.code_point);
        EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << uint32_t(c.code_point);
        // Even the replacement output for a code point that is no character must itself be valid
        // UTF-8.
        EXPECT_TRUE(IsValidUtf8(out));
    }
}

TEST(TextTest, CaseHelpers) {
    EXPECT_EQ(Capitalize("README.TXT"), "Readme.txt");
    // Non-ASCII letters keep their case, so both e-acutes stay capital and only the T is lowered.
    EXPECT_EQ(Capitalize("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");  // only ASCII letters change
    EXPECT_EQ(Capitalize(""), "");
    EXPECT_TRUE(EqualsIgnoringAsciiCase("Quenmar.LBL", "quenmar.lbl"));
    EXPECT_FALSE(EqualsIgnoringAsciiCase("a", "ab"));
    EXPECT_EQ(TrimTrailingBlanks("Disk1   "), "Disk1");
    // A string of only blanks trims to empty.
    EXPECT_EQ(TrimTrailingBlanks("   "), "");
}

}  // namespace
}  // namespace zenolt
