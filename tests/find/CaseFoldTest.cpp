#include <gtest/gtest.h>

#include "find/CaseFold.h"
#include "find/NameMatcher.h"

namespace zenolt::find {
namespace {

TEST(CaseFoldTest, FoldsEachCoveredScriptToItsLowerCase) {
    const struct {
        const char* text;
        const char* folded;
    } cases[] = {
        {"ReadMe.TXT", "readme.txt"},
        {"ÄÖÜ ÀÞ ×", "äöü àþ ×"},  // the multiplication sign is no letter
        {"ŁÓDŹ ĲĽŸ", "łódź ĳľÿ"},
        {"İſ", "is"},  // length changes: dotted capital I and long s
        {"ΑΒΓ ΆΏ ΣΟΦΟΣ σοφος", "αβγ άώ σοφοσ σοφοσ"},
        {"ПРИВЕТ ЁЖ Ѣ Ӂ", "привет ёж ѣ ӂ"},
        {"µ", "μ"},
        {"日本 😀 ß", "日本 😀 ß"},  // outside the table: unchanged
        {"a\xC3", "a\xC3"},        // a cut sequence stays as it is
        {"\xFF\xC3\x28", "\xFF\xC3\x28"},
    };
    for (const auto& c : cases) EXPECT_EQ(Folded(c.text), c.folded) << c.text;
}

TEST(CaseFoldTest, WildcardsMatchTheWholeNameByCharacter) {
    const struct {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "readme.txt", true},
        {"*.txt", "readme.txt.gz", false},
        {"read*", "readme.txt", true},
        {"*me*", "readme.txt", true},
        {"r?adme.txt", "readme.txt", true},
        {"?", "ä", true},  // one character, two bytes
        {"??", "ä", false},
        {"*", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**x", "abx", true},
        {"", "", true},
        {"", "a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
    }
}

}  // namespace
}  // namespace zenolt::find
