/*
 * Runs the command-line entry point on a table of argument lists with in-memory output and error
 * streams, checking the exit code and that each stream contains a given piece of text; an empty
 * piece always matches, because finding an empty string returns position 0.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zenolt {
namespace {

struct CliCase {
    std::vector<std::string> args;
    int exit_code;
    std::string out_contains;
    std::string err_contains;
};

// Lets gtest name each case by its command line, such as "zenolt --bogus", in failure messages.
void PrintTo(const CliCase& c, std::ostream* os) {
    *os << "zenolt";
    for (const std::string& arg : c.args) *os << ' ' << arg;
}

class CommandLineTest : public testing::TestWithParam<CliCase> {};

TEST_P(CommandLineTest, ExitCodeAndOutput) {
    const CliCase& c = GetParam();
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(c.args, out, err), c.exit_code);
    EXPECT_NE(out.str().find(c.out_contains), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(c.err_contains), std::string::npos) << err.str();
}

INSTANTIATE_TEST_SUITE_P(
    Basics, CommandLineTest,
    testing::Values(CliCase{{"--help"}, kExitOk, "Usage: zenolt", ""},
                    CliCase{{"--version"}, kExitOk, "zenolt 0.", ""},
                    CliCase{{}, kExitUsage, "", "Usage: zenolt"},
                    CliCase{{"--bogus"}, kExitUsage, "", "unknown command or option '--bogus'"}));

}  // namespace
}  // namespace zenolt
