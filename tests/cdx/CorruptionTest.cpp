// A valid multi-level index with one field broken at a time: opening, walking, seeking,
// changing and checking it either work or report Corruption; nothing crashes or hangs.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CdxTestUtil.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt::cdx {
namespace {

using testing::Pad;
using testing::ReadAll;
using testing::TempDir;
using testing::WriteAll;

// Built layout: compound header 0, directory leaf 1024, tag header 1536, first leaf 2560.
constexpr size_t kTagHeader = 1536;
// Both offsets hold for the file that Build writes in EveryBrokenFieldIsCorruption, and its
// mutations index straight from them. Bytes 1024 + 24 and 1024 + 25, for example, are the
// directory's pointer to the tag header at 1536.
constexpr size_t kFirstLeaf = 2560;

// Each byte is cast through uint8_t before it is widened, so a byte above 0x7F does not
// sign-extend into the higher bits. For example, the bytes 00 0A 00 00 give 0x0A00 = 2560.
uint32_t LE32(const std::string& b, size_t o) {
    return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 |
           uint32_t(uint8_t(b[o + 2])) << 16 | uint32_t(uint8_t(b[o + 3])) << 24;
}
// Writes the low byte first and does not grow the string, so the string must already hold o + 4
// bytes.
void PutLE32(std::string* b, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[o + size_t(i)] = char(v >> (8 * i));
}
void PutLE16(std::string* b, size_t o, uint16_t v) {
    (*b)[o] = char(v);
    (*b)[o + 1] = char(v >> 8);
}
// Writes the most significant byte first. The interior child pointers that the mutations patch are
// stored this way. For example, 0x00000A00 becomes 00 00 0A 00.
void PutBE32(std::string* b, size_t o, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[o + size_t(i)] = char(v >> (8 * (3 - i)));
}

// 240-byte keys of 40 distinct characters: about ten to a leaf and two to an interior page.
std::vector<IndexEntry> Entries() {
    // The fixed seed makes the same 300 keys each run, so the built file and the root offset read
    // from it are the same every time.
    std::mt19937 rng(11);
    std::vector<IndexEntry> out;
    for (uint32_t r = 1; r <= 300; ++r) {
        std::string key;
        for (int i = 0; i < 40; ++i) key.push_back(char('A' + rng() % 26));
        // Record numbers run from 1 to 300, and each 40-character key is padded out to the full
        // 240-byte key length.
        out.push_back({Pad(key, 240), r});
    }
    return out;
}

// Every operation's status; each must be ok or Corruption. With deferred inserts the damage
// is met when the queue is applied (by the erase, or at the latest by the flush).
std::vector<Status> Exercise(const std::string& path, bool deferred) {
    std::vector<Status> out;
    std::unique_ptr<CompoundIndex> index;
    // The open status comes first. When it fails, nothing else is tried, and that one failed
    // status is enough to show the damage was noticed.
    out.push_back(CompoundIndex::Open(path, &index));
    if (!out.back().ok()) return out;
    // The budget is 1 << 20 = 1048576 bytes, far more than three queued inserts use. The queue is
    // therefore applied only by the erase or by the flush.
    if (deferred) index->DeferInserts(1 << 20);
    // Every tag is walked to its end. The loop stops at the first status that is not ok, so a
    // broken link cannot keep it going.
    for (size_t t = 0; t < index->tags().size(); ++t) {
        auto it = index->NewIterator(int(t));
        Status s = it->SeekToFirst();
        while (s.ok() && it->Valid()) s = it->Next();
        out.push_back(s);
        out.push_back(it->Seek("M"));
        // A key of all 'Z' at the full key length, with record 7, seeks past every stored key.
        // This drives the seek down the rightmost path of the tree.
        out.push_back(it->Seek(std::string(index->tags()[t].key_length, 'Z'), 7));
    }
    out.push_back(index->Check());
    if (!index->tags().empty()) {
        const uint16_t key_length = index->tags()[0].key_length;
        // The erase of this same (key, record) pair follows it, so a deferred "MMM" is still
        // queued when Erase needs it.
        out.push_back(index->Insert(0, Pad("MMM", key_length), 999));
        out.push_back(index->Erase(0, Pad("MMM", key_length), 999));
        out.push_back(index->Insert(0, Pad("AAA", key_length), 1000));
    }
    // The flush writes back whatever the inserts changed. With deferred inserts it also applies
    // any queue that is left.
    out.push_back(index->Flush());
    return out;
}

// The what text labels failure messages. The mutate function edits a private copy of the good
// bytes in place.
struct CorruptCase {
    const char* what;
    std::function<void(std::string*)> mutate;
};

TEST(CorruptIndex, EveryBrokenFieldIsCorruption) {
    TempDir dir;
    const std::string good = dir.File("good.cdx");
    // The file has one tag with 240-byte keys, so the tree grows interior levels above the leaves.
    ASSERT_TRUE(CompoundIndex::Build(good, {{"NAME", "NAME", 240}}, {Entries()}).ok());
    const std::string bytes = ReadAll(good);
    // The root page offset sits in the first four bytes of the tag header, the same field that the
    // "tag root" cases overwrite.
    const uint32_t root = LE32(bytes, kTagHeader);
    // An interior entry is the 240-byte key followed by two 4-byte words, and the second word is
    // the big-endian child pointer. The first child is therefore at root + 12 + 244 and the second
    // at root + 12 + 248 + 244.
    const uint32_t entry = 240 + 8;

    const std::vector<CorruptCase> cases = {
        {"file shorter than the headers", [](std::string* b) { b->resize(1000); }},
        {"directory key length 0", [](std::string* b) { PutLE16(b, 12, 0); }},
        {"directory not compact", [](std::string* b) { (*b)[14] = 0x40; }},
        {"directory root past the end", [](std::string* b) { PutLE32(b, 0, 0x7FFFFE00); }},
        {"directory root unaligned", [](std::string* b) { PutLE32(b, 0, 1025); }},
        {"directory root is the header", [](std::string* b) { PutLE32(b, 0, 0); }},
        {"tag header offset unaligned", [](std::string* b) { (*b)[1024 + 24] += 1; }},
        {"tag header offset past the end", [](std::string* b) { (*b)[1024 + 25] = char(0xFF); }},
        {"tag key length 241", [](std::string* b) { PutLE16(b, kTagHeader + 12, 241); }},
        {"tag expression length past the header",
         [](std::string* b) { PutLE16(b, kTagHeader + 510, 600); }},
        {"tag root past the end",
         [](std::string* b) { PutLE32(b, kTagHeader, uint32_t(b->size())); }},
        {"tag root is a tag header", [](std::string* b) { PutLE32(b, kTagHeader, 1536); }},
        {"leaf attribute unknown", [](std::string* b) { PutLE16(b, kFirstLeaf, 7); }},
        {"leaf entry count too large", [](std::string* b) { PutLE16(b, kFirstLeaf + 2, 400); }},
        {"leaf entry size 0", [](std::string* b) { (*b)[kFirstLeaf + 23] = 0; }},
        {"leaf bit counts wider than the entry",
         [](std::string* b) { (*b)[kFirstLeaf + 20] = 30; }},
        {"first leaf entry with a duplicate count",
         [](std::string* b) { (*b)[kFirstLeaf + 24 + 2] = 5; }},
        {"leaf keys overlapping the infos",
         [](std::string* b) {
             // No compression at all: ten 240-byte keys cannot fit.
             for (size_t i = 0; i < 10; ++i) {
                 (*b)[kFirstLeaf + 24 + i * 4 + 2] = 0;
                 (*b)[kFirstLeaf + 24 + i * 4 + 3] = 0;
             }
         }},
        {"leaf right link to itself",
         [](std::string* b) { PutLE32(b, kFirstLeaf + 8, kFirstLeaf); }},
        {"leaf right link zero", [](std::string* b) { PutLE32(b, kFirstLeaf + 8, 0); }},
        {"leaf right link to an interior page",
         [root](std::string* b) { PutLE32(b, kFirstLeaf + 8, root); }},
        {"leaf left link wrong", [](std::string* b) { PutLE32(b, kFirstLeaf + 4, 3072); }},
        {"interior child is its own page",
         [root](std::string* b) { PutBE32(b, root + 12 + 240 + 4, root); }},
        {"interior child twice",
         [root, entry](std::string* b) {
             // The first entry's child bytes are copied verbatim over the second entry's child, so
             // both entries point to the same page.
             std::string first = b->substr(root + 12 + 240 + 4, 4);
             b->replace(root + 12 + entry + 240 + 4, 4, first);
         }},
        {"interior entry count too large", [root](std::string* b) { PutLE16(b, root + 2, 3); }},
        {"interior page empty", [root](std::string* b) { PutLE16(b, root + 2, 0); }},
        {"interior key differs from its child", [root](std::string* b) { (*b)[root + 12] ^= 1; }},
        {"root without its root mark", [root](std::string* b) { PutLE16(b, root, 0); }},
        {"leaf with a root mark", [](std::string* b) { PutLE16(b, kFirstLeaf, 3); }},
        {"free list head past the end",
         [](std::string* b) { PutLE32(b, kTagHeader + 4, 0x7FFFFE00); }},
        {"free list head is a page in use",
         [](std::string* b) { PutLE32(b, kTagHeader + 4, kFirstLeaf); }},
    };
    for (const CorruptCase& c : cases) {
        // Each case starts again from the unbroken bytes, so no mutation leaks into the next case.
        std::string broken = bytes;
        c.mutate(&broken);
        const std::string path = dir.File("broken.cdx");
        for (bool deferred : {false, true}) {
            // The file is rewritten for each mode because the run before may already have flushed
            // changes into it.
            WriteAll(path, broken);
            std::vector<Status> statuses = Exercise(path, deferred);
            bool failed = false;
            // Every failure must be of kind Corruption, and at least one status must fail, so both
            // silent acceptance and other error kinds are caught.
            for (const Status& s : statuses) {
                if (s.ok()) continue;
                failed = true;
                EXPECT_EQ(s.kind(), Status::Kind::kCorruption) << c.what << ": " << s.message();
            }
            EXPECT_TRUE(failed) << c.what << " went unnoticed";
        }
    }
    // The unbroken file passes everything.
    for (bool deferred : {false, true}) {
        // A fresh copy for each mode keeps good.cdx untouched by the inserts and flush that
        // Exercise performs.
        const std::string copy = dir.File("good-copy.cdx");
        WriteAll(copy, ReadAll(good));
        for (const Status& s : Exercise(copy, deferred)) EXPECT_TRUE(s.ok()) << s.message();
    }
}

}  // namespace
}  // namespace zenolt::cdx

namespace zenolt::cdx {
namespace {

TEST(CorruptIndex, EmptyLeafIgnoresItsLayoutBytes) {
    // An empty root leaf's bit counts mean nothing; garbage there must not be used for shifts.
    TempDir dir;
    const std::string path = dir.File("empty.cdx");
    // With no entries, the root page is an empty leaf.
    ASSERT_TRUE(CompoundIndex::Build(path, {{"NAME", "NAME", 25}}, {{}}).ok());
    std::string b = ReadAll(path);
    const uint32_t root = LE32(b, kTagHeader);
    // Bytes 20 to 23 of a leaf page are its bit-count and entry-size fields, the same bytes that
    // the "leaf entry size" and "leaf bit counts" cases alter. Here all four are set to 0xFF.
    for (size_t i = 20; i < 24; ++i) b[root + i] = char(0xFF);
    WriteAll(path, b);
    std::unique_ptr<CompoundIndex> index;
    ASSERT_TRUE(CompoundIndex::Open(path, &index).ok());
    EXPECT_TRUE(testing::Walk(index.get(), 0).empty());
    EXPECT_TRUE(index->Check().ok());
    // The insert into the damaged empty leaf must still succeed, and the walk must then find
    // exactly that one entry.
    EXPECT_TRUE(index->Insert(0, Pad("x", 25), 1).ok());
    EXPECT_EQ(testing::Walk(index.get(), 0).size(), 1u);
}

}  // namespace
}  // namespace zenolt::cdx
