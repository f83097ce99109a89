// The one option parser every command shares: both value forms, repetition, the end of options,
// and the usage errors it reports.

#include <gtest/gtest.h>

#include "app/CommandOptions.h"

namespace zenolt {
namespace {

struct ParseCase {
    std::vector<std::string> args;
    std::string error;  // empty: parsed
    std::string title;  // the value of --title
    std::vector<std::string> positional;
};

TEST(CommandOptions, ParsesOrReportsTheFirstMistake) {
    const AcceptedOptions accepted{{"--title"}, {"--yes"}, 2};
    const ParseCase cases[] = {
        {{"--title", "a", "ROOT"}, "", "a", {"ROOT"}},
        {{"ROOT", "--title=a"}, "", "a", {"ROOT"}},
        {{"--title=a", "--title", "b"}, "", "b", {}},  // the last one given counts
        {{"--title="}, "", "", {}},
        {{"--", "--title", "-"}, "", "", {"--title", "-"}},
        {{"--title"}, "--title needs a value", "", {}},
        {{"--yes=1"}, "--yes takes no value", "", {}},
        {{"--titles", "x"}, "unknown option '--titles'", "", {}},
        {{"a", "b", "c"}, "unexpected argument 'c'", "", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            const ParsedOptions parsed = ParseOptions(c.args, accepted);
            EXPECT_EQ(c.error, "");
            EXPECT_EQ(parsed.Value("--title").value_or(""), c.title);
            EXPECT_EQ(parsed.positional, c.positional);
        } catch (const UsageError& e) {
            EXPECT_EQ(e.message, c.error);
        }
    }
}

}  // namespace
}  // namespace zenolt
