/*
 * Checks how the paper size is chosen from a list of sources. The sources are an optional
 * variable, the optional text of a file, and three locale strings, where an LC_ALL value beats an
 * LC_PAPER value and both beat the last string. A source that is absent, empty or holds an unknown
 * name falls through to the next one. A locale's territory decides between Letter and A4, and A4
 * is used when nothing decides.
 */
#include "platform/PaperSize.h"

#include <gtest/gtest.h>

namespace zenolt {
namespace {

TEST(PaperSize, SourcesInOrder) {
    // Short aliases keep each table row on one line.
    const PaperSize A4 = PaperSize::kA4, Letter = PaperSize::kLetter;
    // An absent source differs from an empty string in type, but the table shows both fall
    // through.
    const std::optional<std::string> none;
    struct Case {
        const char* what;
        PaperSources sources;
        PaperSize expected;
    } cases[] = {
        {"nothing said: the C locale's A4", {none, none, "", "", ""}, A4},
        {"C locale", {none, none, "", "", "C.UTF-8"}, A4},
        {"file letter", {none, "letter\n", "", "", "de_DE.UTF-8"}, Letter},
        {"file a4 over a Letter locale", {none, "a4\n", "", "", "en_US.UTF-8"}, A4},
        {"file with comments and case", {none, "# paper\n\n  Letter  # US\n", "", "", ""}, Letter},
        {"file legal is Letter stock", {none, "legal", "", "", ""}, Letter},
        {"file a5 is ISO", {none, "a5", "", "", "en_US"}, A4},
        {"unknown file name falls to the locale", {none, "custom", "", "", "en_CA.UTF-8"}, Letter},
        {"empty file falls to the locale", {none, "", "", "", "es_MX.UTF-8"}, Letter},
        {"variable over the file", {"letter", "a4", "", "", ""}, Letter},
        {"empty variable falls to the file", {"", "letter", "", "", ""}, Letter},
        {"LC_PAPER of a Letter territory", {none, none, "", "en_US.UTF-8", "de_DE.UTF-8"}, Letter},
        {"LC_PAPER of an A4 territory", {none, none, "", "en_GB.UTF-8", "en_US.UTF-8"}, A4},
        {"LC_ALL over LC_PAPER", {none, none, "fr_FR.UTF-8", "en_US.UTF-8", ""}, A4},
        {"LC_ALL of a Letter territory", {none, none, "en_PH.UTF-8", "", ""}, Letter},
        {"locale with modifier", {none, none, "", "", "es_VE@euro"}, Letter},
        {"language only", {none, none, "", "", "en"}, A4},
    };
    // The case's description is printed with any failure to name the row that broke.
    for (const Case& c : cases) {
        EXPECT_EQ(PaperSizeFrom(c.sources), c.expected) << c.what;
    }
}

TEST(PaperSize, Names) {
    // These names are the exact texts expected wherever a size is shown.
    EXPECT_EQ(PaperSizeName(PaperSize::kA4), "A4");
    EXPECT_EQ(PaperSizeName(PaperSize::kLetter), "Letter");
}

}  // namespace
}  // namespace zenolt
