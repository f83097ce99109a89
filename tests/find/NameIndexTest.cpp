#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "find/CatalogueFinder.h"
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
    // Changed just now: the index built now may miss a change within the same clock tick, so
    // the next call builds again instead of trusting it.
    EXPECT_EQ(Count("alpha"), 3u);
    const ino_t racy = IndexInode();
    EXPECT_EQ(Count("alpha"), 3u);
    EXPECT_NE(IndexInode(), racy);
    AgeTable();
    EXPECT_EQ(Count("alpha"), 3u);
    const ino_t trusted = IndexInode();
    EXPECT_EQ(Count("alpha"), 3u);
    EXPECT_EQ(IndexInode(), trusted);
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
