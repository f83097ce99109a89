// Building, opening and changing an index: the bytes other xBase tools read, seek semantics,
// argument errors, persistence and page reuse.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CdxTestUtil.h"
#include "store/cdx/CdxIndex.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt::cdx {
namespace {

using testing::Pad;
using testing::ReadAll;
using testing::TempDir;
using testing::Walk;

uint32_t LE32(const std::string& b, size_t o) {
    return uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 |
           uint32_t(uint8_t(b[o + 2])) << 16 | uint32_t(uint8_t(b[o + 3])) << 24;
}
uint16_t LE16(const std::string& b, size_t o) {
    return uint16_t(uint8_t(b[o]) | uint8_t(b[o + 1]) << 8);
}

std::unique_ptr<CompoundIndex> OpenOrDie(const std::string& path) {
    std::unique_ptr<CompoundIndex> index;
    Status s = CompoundIndex::Open(path, &index);
    EXPECT_TRUE(s.ok()) << s.message();
    return index;
}

TEST(CompoundIndexBuild, WritesTheLayoutOtherToolsRead) {
    TempDir dir;
    const std::string path = dir.File("Files.cdx");
    std::vector<std::vector<IndexEntry>> entries(2);
    for (uint32_t r = 1; r <= 3; ++r) {
        entries[0].push_back({Pad("Disk", 25), r});
        entries[1].push_back({Pad("name" + std::to_string(r), 240), 1000 + r});
    }
    ASSERT_TRUE(
        CompoundIndex::Build(
            path, {{"DISKNAME", "DISKNAME", 25}, {"filename", "LEFT(FILENAME,240)", 240}}, entries)
            .ok());
    std::string b = ReadAll(path);
    // Compound header, one directory leaf, then per tag a 1024-byte header and one leaf.
    ASSERT_EQ(b.size(), 1024u + 512 + 2 * (1024 + 512));
    EXPECT_EQ(LE32(b, 0), 1024u);     // directory root
    EXPECT_EQ(LE16(b, 12), 10u);      // tag name length
    EXPECT_EQ(uint8_t(b[14]), 0xE0);  // compact, compound, directory
    EXPECT_EQ(uint8_t(b[15]), 1);     // signature
    // Directory leaf: root leaf, two tags sorted by name, 16/4/4 bits in 3 bytes.
    EXPECT_EQ(LE16(b, 1024), 3u);
    EXPECT_EQ(LE16(b, 1026), 2u);
    EXPECT_EQ(LE32(b, 1028), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(b, 1024 + 20, 4), std::string("\x10\x04\x04\x03", 4));
    EXPECT_EQ(b.substr(1024 + 512 - 16, 16), "FILENAMEDISKNAME");
    const uint32_t disk_header = LE32(b, 1024 + 24) & 0xFFFF;
    EXPECT_EQ(disk_header, 1536u);
    // Tag header: options 0x60, expression with its NUL and its length at 510.
    EXPECT_EQ(uint8_t(b[disk_header + 14]), 0x60);
    EXPECT_EQ(LE16(b, disk_header + 12), 25u);
    EXPECT_EQ(LE16(b, disk_header + 510), 9u);
    EXPECT_EQ(std::string(b.c_str() + disk_header + 512), "DISKNAME");
    // DISKNAME leaf: 14/5/5 bits in 3 bytes; equal keys after the first store nothing.
    const uint32_t disk_leaf = LE32(b, disk_header);
    EXPECT_EQ(LE16(b, disk_leaf), 3u);
    EXPECT_EQ(std::string(b, disk_leaf + 20, 4), std::string("\x0e\x05\x05\x03", 4));
    EXPECT_EQ(LE16(b, disk_leaf + 12), 488u - 3 * 3 - 4);  // free bytes: only "Disk" stored
    EXPECT_EQ(b.substr(disk_leaf + 512 - 4, 4), "Disk");
    // FILENAME leaf: record numbers past 255 need 16 bits beside 8/8, so 4 bytes.
    const uint32_t name_header = 1536 + 1024 + 512;
    EXPECT_EQ(std::string(b.c_str() + name_header + 512), "LEFT(FILENAME,240)");
    const uint32_t name_leaf = LE32(b, name_header);
    EXPECT_EQ(std::string(b, name_leaf + 20, 4), std::string("\x10\x08\x08\x04", 4));

    auto index = OpenOrDie(path);
    ASSERT_EQ(index->tags().size(), 2u);
    EXPECT_EQ(index->tags()[1].name, "FILENAME");
    EXPECT_EQ(index->tags()[1].expression, "LEFT(FILENAME,240)");
    EXPECT_TRUE(index->Check().ok());
}

TEST(CompoundIndexBuild, RejectsUnusableInput) {
    TempDir dir;
    const std::string path = dir.File("x.cdx");
    struct Case {
        const char* what;
        std::vector<TagDefinition> tags;
        std::vector<std::vector<IndexEntry>> entries;
    };
    const std::vector<Case> cases = {
        {"key length 0", {{"A", "A", 0}}, {{}}},
        {"key length 241", {{"A", "A", 241}}, {{}}},
        {"name too long", {{"ABCDEFGHIJK", "A", 5}}, {{}}},
        {"empty name", {{"", "A", 5}}, {{}}},
        {"same name twice", {{"A", "A", 5}, {"a", "B", 5}}, {{}, {}}},
        {"entry lists", {{"A", "A", 5}}, {{}, {}}},
        {"short key", {{"A", "A", 5}}, {{{"abc", 1}}}},
        {"record 0", {{"A", "A", 5}}, {{{"abcde", 0}}}},
        {"entry twice", {{"A", "A", 5}}, {{{"abcde", 4}, {"abcde", 4}}}},
    };
    for (const Case& c : cases) {
        Status s = CompoundIndex::Build(path, c.tags, c.entries);
        EXPECT_EQ(s.kind(), Status::Kind::kInvalidArgument) << c.what;
    }
    // Nothing half-written stays behind.
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(path).parent_path()));
}

// A small tag whose order shows the seek rules: blank keys first, prefixes, equal keys by
// record number.
class SeekTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("s.cdx");
        std::vector<IndexEntry> e = {{Pad("Readme", 10), 5}, {Pad("Read me", 10), 9},
                                     {Pad("Disk10", 10), 2}, {Pad("Disk1", 10), 7},
                                     {Pad("Disk1", 10), 3},  {Pad("", 10), 8},
                                     {Pad(" lead", 10), 4},  {Pad("Disk2", 10), 1}};
        ASSERT_TRUE(CompoundIndex::Build(path_, {{"NAME", "NAME", 10}}, {e}).ok());
        index_ = OpenOrDie(path_);
    }
    TempDir dir_;
    std::string path_;
    std::unique_ptr<CompoundIndex> index_;
};

TEST_F(SeekTest, WalkOrder) {
    std::vector<uint32_t> order;
    for (auto& [key, recno] : Walk(index_.get(), 0)) order.push_back(recno);
    EXPECT_EQ(order, (std::vector<uint32_t>{8, 4, 3, 7, 2, 1, 9, 5}));
}

TEST_F(SeekTest, SeekCases) {
    struct Case {
        std::string key;
        int64_t recno;  // -1: prefix seek
        int64_t want;   // record found, 0: end of tag
    };
    const std::vector<Case> cases = {
        {"", -1, 8},      // empty prefix: first entry
        {"Read", -1, 9},  // prefix lands on the first key beginning with it
        {"Readm", -1, 5},
        {"Disk1", -1, 3},  // equal keys: lowest record number first
        {"Disk10", -1, 2},
        {"Disk3", -1, 9},          // no such prefix: the next key
        {"zz", -1, 0},             // past the last key
        {Pad("Disk1", 10), 4, 7},  // exact (key, recno): between the two Disk1 entries
        {Pad("Disk1", 10), 7, 7},
        {Pad("Disk1", 10), 8, 2},  // after the last Disk1: the next key
        {Pad("Readme", 10), 6, 0},
        {Pad("Read me", 10) + "more", -1, 9},  // longer than the key: cut to key length
    };
    auto it = index_->NewIterator(0);
    for (const Case& c : cases) {
        Status s = c.recno < 0 ? it->Seek(c.key) : it->Seek(c.key, uint32_t(c.recno));
        ASSERT_TRUE(s.ok()) << s.message();
        if (c.want == 0) {
            EXPECT_FALSE(it->Valid()) << "'" << c.key << "' " << c.recno;
        } else {
            ASSERT_TRUE(it->Valid()) << "'" << c.key << "' " << c.recno;
            EXPECT_EQ(it->recno(), uint32_t(c.want)) << "'" << c.key << "' " << c.recno;
        }
    }
    // Next past the end stays at the end.
    ASSERT_TRUE(it->Seek("zz").ok());
    EXPECT_TRUE(it->Next().ok());
    EXPECT_FALSE(it->Valid());
}

TEST_F(SeekTest, ArgumentErrors) {
    EXPECT_EQ(index_->Insert(0, "short", 1).kind(), Status::Kind::kInvalidArgument);
    EXPECT_EQ(index_->Insert(0, Pad("x", 10), 0).kind(), Status::Kind::kInvalidArgument);
    EXPECT_EQ(index_->Insert(1, Pad("x", 10), 1).kind(), Status::Kind::kInvalidArgument);
    EXPECT_EQ(index_->Insert(-1, Pad("x", 10), 1).kind(), Status::Kind::kInvalidArgument);
    EXPECT_EQ(index_->Insert(0, Pad("Disk1", 10), 7).kind(), Status::Kind::kInvalidArgument);
    EXPECT_EQ(index_->Erase(0, Pad("Disk1", 10), 9).kind(), Status::Kind::kNotFound);
    EXPECT_EQ(index_->Erase(0, Pad("Disk", 10), 7).kind(), Status::Kind::kNotFound);
    EXPECT_EQ(index_->NewIterator(1), nullptr);
    EXPECT_EQ(index_->FindTag("name"), 0);
    EXPECT_EQ(index_->FindTag("NAM"), -1);
    EXPECT_EQ(Walk(index_.get(), 0).size(), 8u);  // nothing changed
}

TEST(CompoundIndexOpen, MissingFileIsNotFound) {
    TempDir dir;
    std::unique_ptr<CompoundIndex> index;
    EXPECT_EQ(CompoundIndex::Open(dir.File("none.cdx"), &index).kind(), Status::Kind::kNotFound);
}

TEST(CompoundIndexChanges, AppendsKeepPagesFullAndFreedPagesAreReused) {
    TempDir dir;
    const std::string built = dir.File("built.cdx");
    const std::string grown = dir.File("grown.cdx");
    const TagDefinition tag{"DISKNAME", "DISKNAME", 25};
    std::vector<IndexEntry> all;
    for (uint32_t r = 1; r <= 20000; ++r)
        all.push_back({Pad("Disk " + std::to_string(r / 7 + 100000), 25), r});
    ASSERT_TRUE(CompoundIndex::Build(built, {tag}, {all}).ok());
    ASSERT_TRUE(CompoundIndex::Build(grown, {tag}, {{}}).ok());
    {
        auto index = OpenOrDie(grown);
        for (const IndexEntry& e : all) ASSERT_TRUE(index->Insert(0, e.key, e.recno).ok());
        ASSERT_TRUE(index->Flush().ok());
    }
    // Appending in key order fills pages about as well as a bulk build.
    const auto built_size = std::filesystem::file_size(built);
    const auto grown_size = std::filesystem::file_size(grown);
    EXPECT_LT(double(grown_size), 1.15 * double(built_size)) << built_size;
    {
        auto index = OpenOrDie(grown);
        EXPECT_EQ(Walk(index.get(), 0).size(), all.size());
        // Emptying the tag gives its pages to the free list; refilling takes them back.
        for (const IndexEntry& e : all) ASSERT_TRUE(index->Erase(0, e.key, e.recno).ok());
        ASSERT_TRUE(index->Check().ok());
        EXPECT_TRUE(Walk(index.get(), 0).empty());
        ASSERT_TRUE(index->Flush().ok());
    }
    {
        auto index = OpenOrDie(grown);
        Status s = index->Check();
        ASSERT_TRUE(s.ok()) << s.message();
        for (const IndexEntry& e : all) ASSERT_TRUE(index->Insert(0, e.key, e.recno).ok());
        ASSERT_TRUE(index->Flush().ok());
        EXPECT_TRUE(index->Check().ok());
    }
    EXPECT_EQ(std::filesystem::file_size(grown), grown_size);
}

TEST(CompoundIndexChanges, RunOfEqualKeysInTheMiddleFillsPages) {
    // The records of one new disk: many entries with one key, inserted amid existing keys.
    TempDir dir;
    const std::string path = dir.File("run.cdx");
    std::vector<IndexEntry> base;
    for (uint32_t r = 1; r <= 20000; ++r) {
        base.push_back({Pad("Disk " + std::to_string((r * 7919u) % 20011u), 25), r});
    }
    ASSERT_TRUE(CompoundIndex::Build(path, {{"DISKNAME", "DISKNAME", 25}}, {base}).ok());
    const auto before = std::filesystem::file_size(path);
    const uint32_t kRun = 5000;
    {
        auto index = OpenOrDie(path);
        for (uint32_t r = 20001; r <= 20000 + kRun; ++r) {
            ASSERT_TRUE(index->Insert(0, Pad("Disk 10000x", 25), r).ok());
        }
        ASSERT_TRUE(index->Flush().ok());
        Status s = index->Check();
        ASSERT_TRUE(s.ok()) << s.message();
    }
    // An equal key stores no key bytes; record numbers past 16383 need 4-byte infos: 122 to a
    // full leaf. Splitting in the middle instead would leave the run's pages half full.
    const double full_pages = kRun / 122.0;
    const double added = double(std::filesystem::file_size(path) - before) / 512;
    EXPECT_LT(added, 1.3 * full_pages + 4) << added;
}

TEST(CompoundIndexChanges, SmallCacheWritesBackAndRereads) {
    // A cache far smaller than the tree: pages are evicted and read back all the time.
    TempDir dir;
    const std::string path = dir.File("c.cdx");
    ASSERT_TRUE(CompoundIndex::Build(path, {{"FILENAME", "FILENAME", 240}}, {{}}).ok());
    std::vector<std::pair<std::string, uint32_t>> want;
    {
        auto index = OpenOrDie(path);
        static_cast<CdxIndex*>(index.get())->SetCachePages(16);
        for (uint32_t r = 1; r <= 3000; ++r) {
            std::string key = Pad("f" + std::to_string((r * 7919u) % 3001u), 240);
            ASSERT_TRUE(index->Insert(0, key, r).ok());
            want.emplace_back(key, r);
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(Walk(index.get(), 0), want);
        Status s = index->Check();
        ASSERT_TRUE(s.ok()) << s.message();
    }  // destruction flushes
    auto index = OpenOrDie(path);
    EXPECT_EQ(Walk(index.get(), 0), want);
    EXPECT_TRUE(index->Check().ok());
}

TEST(CompoundIndexChanges, BuildReplacesTheFile) {
    TempDir dir;
    const std::string path = dir.File("r.cdx");
    ASSERT_TRUE(CompoundIndex::Build(path, {{"A", "A", 4}}, {{{"aaaa", 1}}}).ok());
    auto old_index = OpenOrDie(path);
    ASSERT_TRUE(CompoundIndex::Build(path, {{"B", "B", 4}}, {{{"bbbb", 2}, {"cccc", 3}}}).ok());
    auto index = OpenOrDie(path);
    EXPECT_EQ(index->FindTag("A"), -1);
    EXPECT_EQ(Walk(index.get(), 0).size(), 2u);
    // The old handle still reads the file it opened.
    EXPECT_EQ(Walk(old_index.get(), 0).size(), 1u);
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"r.cdx"});
}

}  // namespace
}  // namespace zenolt::cdx
