/*
 * Runs dump_dbf.py under python3 on one table and returns what it prints, split into lines. Stderr
 * is merged into the same pipe, so the script's own error text ends up in the returned lines.
 */
#include "tests/support/DbfDump.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zenolt::test_support {

std::vector<std::string> DumpTable(const std::string& table, const std::string& mode) {
    // The table path and the script path are each put inside single quotes for the shell. An empty
    // mode adds nothing to the command.
    std::string cmd = "/usr/bin/python3 '" ZENOLT_TEST_SUPPORT_DIR "/dump_dbf.py' '" + table + "'" +
                      (mode.empty() ? "" : " " + mode) + " 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << cmd;
        return lines;
    }
    std::string line;
    // Only text ended by a newline is pushed. Any trailing characters without one are not added to
    // lines.
    for (int c; (c = fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    // A nonzero exit status fails the test, using the last line read as the failure message.
    EXPECT_EQ(pclose(p), 0) << (lines.empty() ? "" : lines.back());
    return lines;
}

}  // namespace zenolt::test_support
