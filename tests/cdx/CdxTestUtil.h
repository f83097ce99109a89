/*
 * Tests use these helpers to build fixed-length keys padded with spaces, to read and rewrite index
 * files as raw bytes, and to collect a tag's contents through the index iterator.
 */
#pragma once
// Helpers shared by the index tests: a temporary directory and key padding.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "store/cdx/CompoundIndex.h"
#include "tests/support/TempDir.h"

namespace zenolt::cdx::testing {

using zenolt::test_support::TempDir;

inline std::string Pad(std::string s, size_t n) {
    // resize also cuts longer strings, so Pad("abcdef", 3) gives "abc".
    s.resize(n, ' ');
    return s;
}

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Every (key, recno) of a tag in walk order.
inline std::vector<std::pair<std::string, uint32_t>> Walk(CompoundIndex* index, int tag) {
    std::vector<std::pair<std::string, uint32_t>> out;
    auto it = index->NewIterator(tag);
    Status s = it->SeekToFirst();
    // Stops at the end of the tag or at the first failed status. A failure is reported by the
    // check below, and the entries gathered so far are still returned.
    while (s.ok() && it->Valid()) {
        out.emplace_back(std::string(it->key()), it->recno());
        s = it->Next();
    }
    EXPECT_TRUE(s.ok()) << s.message();
    return out;
}

}  // namespace zenolt::cdx::testing
