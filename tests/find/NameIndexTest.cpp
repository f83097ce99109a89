#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "find/CatalogueFinder.h"
#include "find/NameIndex.h"
#include "find/NameIndexFormat.h"
#include "find/NameScan.h"
#include "store/Catalogue.h"
#include "tests/support/CatalogueFixture.h"

namespace zenolt::find {
namespace {

namespace fs = std::filesystem;

// The scan against the obvious model, with names and needles of every length around the
// 32-byte steps of the SIMD loop and the tail it leaves to memmem.
TEST(NameScanTest, FindsTheFirstMatchOfEachNameLikeTheModel) {
    std::mt19937 random(7);
    std::vector<std::string> names;
    std::string blob;
    for (int i = 0; i < 3000; ++i) {
        std::string name;
        const int length = int(random() % 70);
        for (int k = 0; k < length; ++k) name += char('a' + random() % 3);  // many near misses
        names.push_back(name);
        blob += name;
        blob += '\0';
    }
    for (size_t n = 1; n <= 40; n += (n < 6 ? 1 : 7)) {
        for (int round = 0; round < 5; ++round) {
            std::string needle;
            for (size_t k = 0; k < n; ++k) needle += char('a' + random() % 3);
            std::vector<size_t> want;
            for (size_t i = 0; i < names.size(); ++i) {
                if (names[i].find(needle) != std::string::npos) want.push_back(i);
            }
            std::vector<size_t> got;
            size_t name = 0;
            const char* name_start = blob.data();
            ForEachNameHolding(blob.data(), blob.data() + blob.size(), needle, [&](const char* m) {
                while (m >= name_start + names[name].size() + 1) {
                    name_start += names[name].size() + 1;
                    ++name;
                }
                EXPECT_EQ(std::string_view(m, n), needle);
                got.push_back(name);
                return true;
            });
            EXPECT_EQ(got, want) << needle;
        }
    }
    // A needle reaching the very last byte.
    const std::string tail = std::string(100, 'x') + "end";
    EXPECT_EQ(FindBytes(tail.data(), tail.data() + tail.size(), "xend"), tail.data() + 99);
    EXPECT_EQ(FindBytes(tail.data(), tail.data() + tail.size(), "ends"), nullptr);
}

// Counts through the index (its trigram filter over many blocks, the scan, the entry lookup)
// against the plain walk of the table, for random names and needles.
TEST(NameIndexModelTest, CountsLikeTheWalk) {
    test_support::CatalogueDir dir;
    Catalogue catalogue(dir.data());
    std::mt19937 random(11);
    const auto word = [&](int max) {
        std::string w;
        const int n = 1 + int(random() % unsigned(max));
        for (int k = 0; k < n; ++k) w += "abcAB"[random() % 5];
        return w;
    };
    const auto add = [&](int count) {
        CatalogueWriter w = catalogue.Write();
        for (int i = 0; i < count; ++i) {
            FileRecord r;
            r.diskname = "D" + std::to_string(i % 3);
            r.subdirectory = "\\";
            r.filename = i % 7 == 0 ? "\\" + word(12) : word(12) + ".x";
            r.attr = i % 7 == 0 ? 16 : 32;
            if (i % 11 == 3) r.comments = "Archived within X.zip";
            r.size = i;
            w.AddFile(r);
        }
        w.Close();
    };
    add(1500);
    // Then more records appended between finds: the index reads only those.
    for (int round = 0; round < 60; ++round) {
        if (round % 20 == 19) add(150);
        FindQuery q;
        q.text = round % 10 == 9 ? "*" + word(3) + "?" + word(2) + "*" : word(7);
        if (round % 4 == 1) q.kinds = kFolderEntry;
        if (round % 6 == 5) q.kinds = kArchivedEntry;
        if (round % 5 == 2) q.disk = "D1";
        uint64_t indexed = 0, walked = 0;
        ASSERT_TRUE(CatalogueFinder(catalogue, true).Count(q, &indexed).ok());
        ASSERT_TRUE(CatalogueFinder(catalogue, false).Count(q, &walked).ok());
        EXPECT_EQ(indexed, walked) << q.text;
    }
}

// The index beside the tables: kept while the table stays as it was, rebuilt when it changed
// (whoever changed it), damaged or racy, and not needed on disk at all.
class NameIndexStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalogue_.SetDataDir(dir_.data());
        CatalogueWriter w = catalogue_.Write();
        w.AddDisk(test_support::MakeDisk("D", "", "", 0, {2024, 1, 1}, {2024, 1, 1}, "", 2));
        for (const char* name : {"Alpha.txt", "Beta.txt", "Alphabet.doc"}) {
            FileRecord r;
            r.diskname = "D";
            r.subdirectory = "\\";
            r.filename = name;
            r.size = 1;
            w.AddFile(r);
        }
        w.Close();
        AgeTable();
    }

    // Old enough that its time stamp can be trusted.
    void AgeTable() {
        fs::last_write_time(table_, fs::file_time_type::clock::now() - std::chrono::hours(1));
    }

    uint64_t Count(const std::string& text) {
        FindQuery q;
        q.text = text;
        uint64_t n = 0;
        const Status s = CatalogueFinder(catalogue_).Count(q, &n);
        EXPECT_TRUE(s.ok()) << s.message();
        return n;
    }

    ino_t IndexInode() const {
        struct stat st {};
        return ::stat(index_.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    test_support::CatalogueDir dir_;
    Catalogue catalogue_;
    const std::string table_ = dir_.data() + "Files.dbf";
    const std::string index_ = dir_.data() + kNameIndexFile;
};

TEST_F(NameIndexStateTest, KeptWhileTheTableStaysTheSame) {
    EXPECT_EQ(Count("alpha"), 2u);
    const ino_t built = IndexInode();
    ASSERT_NE(built, 0u);
    EXPECT_EQ(Count("BET"), 2u);
    EXPECT_EQ(IndexInode(), built) << "rebuilt though nothing changed";
}

TEST_F(NameIndexStateTest, RebuiltAfterAnotherToolChangedTheTableInPlace) {
    EXPECT_EQ(Count("alpha"), 2u);
    // Another xBase tool marks record 1 as deleted and puts the old time stamp back: the
    // change time still tells.
    const auto mtime = fs::last_write_time(table_);
    {
        std::fstream f(table_, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char header[10];
        f.read(reinterpret_cast<char*>(header), 10);
        f.seekp(header[8] | header[9] << 8);
        f.put('*');
    }
    fs::last_write_time(table_, mtime);
    EXPECT_EQ(Count("alpha"), 1u);
}

TEST_F(NameIndexStateTest, RebuiltAfterOurOwnWriteAndWhenRacy) {
    EXPECT_EQ(Count("alpha"), 2u);
    {
        CatalogueWriter w = catalogue_.Write();
        FileRecord r;
        r.diskname = "D";
        r.filename = "Alpha2.txt";
        w.AddFile(r);
        w.Close();
    }
    // Changed just now: an index built now may miss a change within the same clock tick, so
    // none is kept that a later call would trust.
    const auto trusted_on_disk = [&] {
        TableStamp stamp;
        EXPECT_TRUE(StampTable(table_, &stamp).ok());
        return NameIndex().Load(index_, stamp);
    };
    EXPECT_EQ(Count("alpha"), 3u);
    EXPECT_FALSE(trusted_on_disk());
    EXPECT_EQ(Count("alpha"), 3u);
    AgeTable();
    EXPECT_EQ(Count("alpha"), 3u);
    EXPECT_TRUE(trusted_on_disk());
    const ino_t trusted = IndexInode();
    EXPECT_EQ(Count("alpha"), 3u);
    EXPECT_EQ(IndexInode(), trusted);
}

TEST_F(NameIndexStateTest, AppendedAndChangedInPlaceAtOnce) {
    EXPECT_EQ(Count("alpha"), 2u);
    {
        CatalogueWriter w = catalogue_.Write();
        FileRecord r;
        r.diskname = "D";
        r.filename = "Alpha3.txt";
        w.AddFile(r);
        w.Close();
    }
    // Another tool marks the first record as well: the old records no longer hash as before.
    {
        std::fstream f(table_, std::ios::in | std::ios::out | std::ios::binary);
        unsigned char header[10];
        f.read(reinterpret_cast<char*>(header), 10);
        f.seekp(header[8] | header[9] << 8);
        f.put('*');
    }
    EXPECT_EQ(Count("alpha"), 2u);  // Alphabet.doc and Alpha3.txt
}

TEST_F(NameIndexStateTest, DamagedIndexIsRebuilt) {
    EXPECT_EQ(Count("alpha"), 2u);
    const std::string good = test_support::ReadFile(index_);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut", good.substr(0, good.size() - 3)},
        {"bad magic", "X" + good.substr(1)},
        {"entry count too large", good.substr(0, 64) + "\xff\xff\xff\x0f" + good.substr(68)},
        {"names without their last NUL",
         [&] {
             std::string b = good;
             b[128 + 3 * 0 + 1] = 'q';  // inside the first name: still ends with NUL
             uint64_t names = 0;
             std::memcpy(&names, b.data() + 72, 8);
             b[128 + names - 1] = 'z';
             return b;
         }()},
    };
    for (const auto& c : cases) {
        test_support::WriteFile(index_, c.bytes);
        EXPECT_EQ(Count("alpha"), 2u) << c.what;
        EXPECT_EQ(test_support::ReadFile(index_), good) << c.what;
    }
}

// A builder killed before its rename leaves its temporary file; the next build removes it, but
// not the file of a builder still at work.
TEST_F(NameIndexStateTest, TemporaryFilesOfDeadBuildersAreRemoved) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string dead = index_ + ".tmp" + std::to_string(child);
    const std::string alive = index_ + ".tmp" + std::to_string(getppid());  // still running
    test_support::WriteFile(dead, "half an index");
    test_support::WriteFile(alive, "being written");
    EXPECT_EQ(Count("alpha"), 2u);
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
}

TEST_F(NameIndexStateTest, WorksWhenTheIndexCannotBeSaved) {
    fs::create_directory(index_);  // nothing can be renamed over a directory
    EXPECT_EQ(Count("alpha"), 2u);
    EXPECT_EQ(Count("beta"), 1u);
    EXPECT_TRUE(fs::is_directory(index_));
    for (const auto& e : fs::directory_iterator(dir_.data())) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos)
            << "left behind: " << e.path();
    }
}

}  // namespace
}  // namespace zenolt::find
