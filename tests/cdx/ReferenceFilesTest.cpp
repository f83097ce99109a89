// Indexes written by another xBase engine: every tag walks in key order with the record numbers
// its table holds, and the structural check accepts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CdxTestUtil.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt::cdx {
namespace {

using testing::ReadAll;
using testing::Walk;

// The fixture directory comes from a build-time macro, and every table and index name is joined
// onto it.
const std::string kDir = std::string(ZENOLT_SHARED_FIXTURES_DIR) + "/xbase-reference/";

// The expected entries of a tag, read straight from the table: (first key_length bytes of the
// field, record number), deleted records included, in (key, recno) order.
std::vector<std::pair<std::string, uint32_t>> Expected(const std::string& table,
                                                       const std::string& field,
                                                       size_t key_length) {
    // This parses the dBase header. The record count is the 32-bit little-endian value at bytes 4
    // to 7, built from two 16-bit halves. The header length is at byte 8 and the record length at
    // byte 10. For example, the bytes 96 00 00 00 give 150 records.
    std::string dbf = ReadAll(kDir + table + ".dbf");
    auto u16 = [&](size_t o) { return size_t(uint8_t(dbf[o])) | size_t(uint8_t(dbf[o + 1])) << 8; };
    size_t count = u16(4) | u16(6) << 16;
    size_t header = u16(8);
    size_t record = u16(10);
    // Each record starts with a one-byte deletion mark, so the first field begins at offset 1.
    size_t offset = 1;  // after the deletion mark
    size_t width = 0;
    // Field descriptors are 32 bytes each and start at byte 32. The scan stops at the 0x0D
    // terminator or at the end of the header, and byte 16 of each descriptor is the field width.
    for (size_t f = 32; f + 32 <= header && dbf[f] != '\x0d'; f += 32) {
        // The name is read as a zero-terminated string from the start of the descriptor.
        std::string name(dbf.c_str() + f);
        if (name == field) {
            width = uint8_t(dbf[f + 16]);
            break;
        }
        // The widths of the fields before the wanted one add up to its offset within the record.
        offset += uint8_t(dbf[f + 16]);
    }
    EXPECT_GT(width, 0u) << field;
    std::vector<std::pair<std::string, uint32_t>> out;
    for (size_t r = 0; r < count; ++r) {
        std::string value = dbf.substr(header + r * record + offset, width);
        // The value is cut or blank-padded to the key length, so the comparison runs on exactly
        // the bytes a key holds.
        value.resize(key_length, ' ');
        // Record numbers start at 1, and record r is number r + 1.
        out.emplace_back(value, uint32_t(r + 1));
    }
    // Sorting the pairs orders equal keys by record number, the order in which the walk must
    // return them.
    std::sort(out.begin(), out.end());
    return out;
}

struct ReferenceCase {
    const char* table;
    const char* tag;
    uint16_t key_length;
    size_t records;
};

class ReferenceFilesTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceFilesTest, TagWalksTheTableInKeyOrder) {
    const ReferenceCase& c = GetParam();
    std::unique_ptr<CompoundIndex> index;
    Status s = CompoundIndex::Open(kDir + c.table + ".cdx", &index);
    ASSERT_TRUE(s.ok()) << s.message();
    int tag = index->FindTag(c.tag);
    ASSERT_GE(tag, 0);
    // A name with one extra character must not be found, so FindTag matches the whole name and not
    // a prefix.
    EXPECT_EQ(index->FindTag(std::string(c.tag) + "X"), -1);
    const TagDefinition& def = index->tags()[size_t(tag)];
    EXPECT_EQ(def.key_length, c.key_length);
    EXPECT_EQ(def.expression, c.tag);
    auto expected = Expected(c.table, c.tag, c.key_length);
    ASSERT_EQ(expected.size(), c.records);
    EXPECT_EQ(Walk(index.get(), tag), expected);
    s = index->Check();
    EXPECT_TRUE(s.ok()) << s.message();

    // Seeking every entry lands on it.
    auto it = index->NewIterator(tag);
    // Every seventh entry is sought, that is indexes 0, 7, 14 and so on, and each must land on its
    // own record number.
    for (size_t i = 0; i < expected.size(); i += 7) {
        ASSERT_TRUE(it->Seek(expected[i].first, expected[i].second).ok());
        ASSERT_TRUE(it->Valid());
        EXPECT_EQ(it->recno(), expected[i].second);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ReferenceFilesTest,
                         ::testing::Values(ReferenceCase{"Boxes", "BOXNAME", 25, 40},
                                           ReferenceCase{"Disks", "DISKNAME", 25, 150},
                                           ReferenceCase{"Files", "DISKNAME", 25, 600},
                                           ReferenceCase{"Files", "FILENAME", 240, 600}),
                         [](const auto& info) {
                             // The test name is the table and tag joined, for example
                             // "FilesFILENAME".
                             return std::string(info.param.table) + info.param.tag;
                         });

TEST(ReferenceFiles, TagNamesCaseInsensitive) {
    std::unique_ptr<CompoundIndex> index;
    ASSERT_TRUE(CompoundIndex::Open(kDir + "Files.cdx", &index).ok());
    ASSERT_EQ(index->tags().size(), 2u);
    // Both spellings must give the same tag index, so FindTag ignores case.
    EXPECT_EQ(index->FindTag("filename"), index->FindTag("FILENAME"));
    EXPECT_EQ(index->FindTag("DiskName"), index->FindTag("DISKNAME"));
}

}  // namespace
}  // namespace zenolt::cdx
