/*
 * Supports the store tests: a temporary directory made with mkdtemp and removed with its contents
 * on destruction, whole-file read and write helpers, and a runner that feeds a table path to
 * dump_dbf.py under python3. The runner collects the script's output lines with stderr merged in,
 * so a failing script's last message shows in the exit-status check.
 */
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zenolt::testing_store {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zenolt-store-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place and creates a uniquely named directory; on failure this
    // throws.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Errors go into ec instead of being thrown, so destruction never throws.
    std::filesystem::remove_all(path_, ec);
}

// Reads the file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> DumpTable(const std::string& table, const std::string& mode) {
    // The script and table paths are wrapped in single quotes, and mode is appended only when it
    // is not empty.
    std::string cmd = "/usr/bin/python3 '" ZENOLT_STORE_TEST_DIR "/dump_dbf.py' '" + table + "'" +
                      (mode.empty() ? "" : " " + mode) + " 2>&1";
    std::vector<std::string> lines;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return lines;
    std::string line;
    // Splits on newlines; trailing text without a final newline is not added to the lines.
    for (int c; (c = fgetc(p)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(char(c));
        }
    }
    // On a non-zero exit status, reports the last line read, which holds the script's error
    // output.
    EXPECT_EQ(pclose(p), 0) << (lines.empty() ? "" : lines.back());
    return lines;
}

}  // namespace zenolt::testing_store
