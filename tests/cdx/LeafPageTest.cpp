// Appending an entry to an encoded leaf in place must give exactly the page that encoding the
// whole leaf anew gives, or refuse and leave the page as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CdxTestUtil.h"
#include "store/cdx/CdxFormat.h"
#include "store/cdx/CdxNode.h"

namespace zenolt::cdx {
namespace {

using testing::Pad;

// The keys hold the leaf's entries followed by one more key to append. The in_place flag is the
// result that AppendToLeafPage must return.
struct AppendCase {
    const char* name;
    uint16_t key_length;
    std::vector<std::string> keys;  // the leaf as it is, then the key appended
    uint32_t first_recno;           // entries get first_recno, first_recno + 1, ...
    uint32_t new_recno;
    bool in_place;
};

// Builds a leaf from the first `entries` keys with consecutive record numbers and child 0. Offset
// 2048 matches the page offset that DecodeNode is given later.
CdxNode Leaf(const AppendCase& c, size_t entries) {
    CdxNode node;
    node.key_length = c.key_length;
    node.offset = 2048;
    for (size_t i = 0; i < entries; ++i) {
        node.Insert(i, Pad(c.keys[i], c.key_length), c.first_recno + uint32_t(i), 0);
    }
    return node;
}

std::vector<std::string> Repeat(const std::string& key, size_t n) {
    return std::vector<std::string>(n, key);
}

// Each key gets a distinct number after the shared "name 1" prefix, and the rest is filled with
// one letter. For example, i = 0 at width 40 gives "name 1000 " followed by 30 'a'. The width must
// be at least the length of that prefix.
std::vector<std::string> Numbered(size_t n, size_t width) {
    std::vector<std::string> keys;
    for (size_t i = 0; i < n; ++i) {
        std::string k = "name " + std::to_string(1000 + i) + " ";
        keys.push_back(k + std::string(width - k.size(), char('a' + i % 26)));
    }
    return keys;
}

TEST(LeafPageAppend, GivesTheBytesOfAFreshEncodingOrLeavesThePage) {
    std::vector<std::string> same = Repeat("Disk 00001", 4);
    std::vector<std::string> prefix = {"Doc00001 a", "Doc00001 b", "Doc00002"};
    std::vector<std::string> blank_last = {"abc", "abd", ""};
    // In "record number needs wider infos", 1 << 20 = 1048576 needs 21 bits, more than the 19 that
    // the 3-byte infos hold.
    const AppendCase cases[] = {
        {"equal keys", 25, same, 1, 5, true},
        {"shared prefix and blanks", 40, prefix, 100, 200, true},
        {"all-blank key", 10, blank_last, 7, 8, true},
        // 3-byte infos hold 19 record bits beside two 5-bit counts of a 25-byte key.
        {"record number needs wider infos", 25, same, 1, 1u << 20, false},
        {"widest record numbers", 25, same, 0xFFFFFFF0u, 0xFFFFFFFEu, true},
        {"no room for the key bytes", 40, Numbered(14, 40), 1, 100, false},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The leaf starts with all keys but the last. Every case has at least two keys, so there
        // is a previous key at index before - 1.
        const size_t before = c.keys.size() - 1;
        CdxNode node = Leaf(c, before);
        uint8_t page[kPageSize];
        size_t key_start = 0;
        ASSERT_TRUE(EncodeNode(node, page, &key_start));
        uint8_t original[kPageSize];
        // This copy lets a refused append be checked for leaving every byte unchanged.
        std::memcpy(original, page, kPageSize);

        const std::string key = Pad(c.keys.back(), c.key_length);
        // The last stored key is passed in so that the new entry's shared prefix can be measured
        // against it.
        bool done = AppendToLeafPage(page, &key_start, node.key(before - 1), key, c.new_recno);
        EXPECT_EQ(done, c.in_place);
        if (!done) {
            EXPECT_EQ(0, std::memcmp(page, original, kPageSize));
            continue;
        }
        // The same entry is added to the node, and encoding the whole node must then give the
        // appended page byte for byte.
        node.Insert(before, key, c.new_recno, 0);
        uint8_t fresh[kPageSize];
        ASSERT_TRUE(EncodeNode(node, fresh));
        EXPECT_EQ(0, std::memcmp(page, fresh, kPageSize));
        CdxNode decoded;
        size_t decoded_start = 0;
        // Decoding the appended page must also give back the same key start and the same keys and
        // record numbers.
        ASSERT_TRUE(DecodeNode(page, 2048, c.key_length, &decoded, &decoded_start).ok());
        EXPECT_EQ(decoded_start, key_start);
        EXPECT_EQ(decoded.keys, node.keys);
        EXPECT_EQ(decoded.recnos, node.recnos);
    }
}

// An empty leaf has no previous entry to extend, and an interior page is no leaf, so both must
// refuse.
TEST(LeafPageAppend, RefusesPagesItCannotExtend) {
    CdxNode empty;
    empty.key_length = 10;
    uint8_t page[kPageSize];
    size_t key_start = 0;
    ASSERT_TRUE(EncodeNode(empty, page, &key_start));
    EXPECT_FALSE(AppendToLeafPage(page, &key_start, Pad("", 10), Pad("a", 10), 1));

    CdxNode interior;
    interior.leaf = false;
    interior.key_length = 10;
    interior.Insert(0, Pad("a", 10), 1, 4096);
    ASSERT_TRUE(EncodeNode(interior, page, &key_start));
    EXPECT_FALSE(AppendToLeafPage(page, &key_start, Pad("a", 10), Pad("b", 10), 2));
}

}  // namespace
}  // namespace zenolt::cdx
