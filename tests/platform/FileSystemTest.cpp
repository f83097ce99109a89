/*
 * Tests the directory layer: wildcard matching of names by MatchesMask, the DirNameLess ordering,
 * and PosixFileSystem listings. The listings turn POSIX file types, permissions and leading dots
 * into attribute flags, return entries sorted, and open subdirectories relative to a handle. The
 * POSIX tests build real trees in a TempDir and close each handle they open.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/PosixFileSystem.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

struct MaskCase {
    const char* name;
    const char* mask;
    bool matches;
};

TEST(MatchesMaskTest, Table) {
    // Matching ignores case on both name and mask. "*.*" also matches names with no dot or a
    // leading dot, and "?" stands for exactly one character. "*" may match nothing, as "" against
    // "*" shows. For "abcbc" against "a*bc" the star takes "bc", while "abcbd" fails because it
    // does not end in "bc".
    const MaskCase cases[] = {
        {"readme.txt", "*.*", true},
        {"README", "*.*", true},
        {".hidden", "*.*", true},
        {"icon.ico", "*.ico", true},
        {"ICON.ICO", "*.ico", true},
        {"icon.ico", "*.ICO", true},
        {"icon.icon", "*.ico", false},
        {"ico", "*.ico", false},
        {"a.b.ico", "*.ico", true},
        {"label.qr2", "*.qr2", true},
        {"x.exe", "?.exe", true},
        {"xy.exe", "?.exe", false},
        {"abc", "a*c", true},
        {"abcbc", "a*bc", true},
        {"abcbd", "a*bc", false},
        {"", "*", true},
        {"Quenmar.lbl", "quenmar.LBL", true},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
    }
}

TEST(DirNameLessTest, CaseInsensitiveThenBytewise) {
    // Names compare as text, so "10" sorts before "9". Letters compare without case first, and
    // ties such as "A" and "a" are broken bytewise, putting upper case first.
    std::vector<std::string> names = {"b", "B", "a.txt", "A", "_x", "a", "Zed", "10", "9"};
    std::sort(names.begin(), names.end(), DirNameLess);
    // '_' sorts before the letters, as it does once they are lower case.
    EXPECT_EQ(names,
              (std::vector<std::string>{"10", "9", "_x", "A", "a", "a.txt", "B", "b", "Zed"}));
}

class PosixFileSystemTest : public testing::Test {
protected:
    void SetUp() override { root_ = temp_.path(); }
    void Write(const std::string& rel, const std::string& bytes) {
        std::ofstream(root_ + "/" + rel, std::ios::binary) << bytes;
    }
    // Uses a fresh PosixFileSystem on each call and closes the handle before returning the
    // entries.
    std::vector<DirEntry> List(const std::string& rel) {
        PosixFileSystem file_system;
        FileSystem::Handle handle = -1;
        EXPECT_TRUE(file_system.OpenDir(root_ + "/" + rel, &handle).ok());
        std::vector<DirEntry> entries;
        EXPECT_TRUE(file_system.ListDir(handle, &entries).ok());
        file_system.CloseDir(handle);
        return entries;
    }
    test_support::TempDir temp_;
    std::string root_;
};

// Write permission removed by chmod 0444 gives kAttrReadOnly, and a leading dot gives kAttrHidden.
// Regular files and symlinks get kAttrArchive, directories get kAttrDirectory instead, and a FIFO
// gets kAttrSystem alone. "loop" points at its own directory, yet the listing shows it as a plain
// file. No "." or ".." entries appear.
TEST_F(PosixFileSystemTest, DerivedAttributesSizesAndOrder) {
    Write("b.txt", "12345");
    Write(".profile", "x");
    Write("A-readonly", "");
    chmod((root_ + "/A-readonly").c_str(), 0444);
    fs::create_directory(root_ + "/Sub");
    fs::create_directory(root_ + "/.git");
    mkfifo((root_ + "/pipe").c_str(), 0644);
    fs::create_symlink("b.txt", root_ + "/link");
    fs::create_directory_symlink(".", root_ + "/loop");
    // UTIME_OMIT in tv_nsec leaves the access time alone, and the second entry sets the
    // modification time to 1000000000 seconds, which mtime must report.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    utimensat(AT_FDCWD, (root_ + "/b.txt").c_str(), times, 0);

    struct Expected {
        const char* name;
        uint32_t attributes;
        bool is_directory;
    };
    const Expected expected[] = {
        {".git", kAttrDirectory | kAttrHidden, true},
        {".profile", kAttrArchive | kAttrHidden, false},
        {"A-readonly", kAttrArchive | kAttrReadOnly, false},
        {"b.txt", kAttrArchive, false},
        {"link", kAttrArchive, false},  // links are files, never directories
        {"loop", kAttrArchive, false},
        {"pipe", kAttrSystem, false},
        {"Sub", kAttrDirectory, true},
    };
    const std::vector<DirEntry> entries = List("");
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, expected[i].name);
        EXPECT_EQ(entries[i].attributes, expected[i].attributes) << entries[i].name;
        EXPECT_EQ(entries[i].is_directory, expected[i].is_directory) << entries[i].name;
    }
    // Indices follow the expected table, so 3 is "b.txt" and 4 is "link".
    EXPECT_EQ(entries[3].size, 5);
    EXPECT_EQ(entries[3].mtime, 1000000000);
    EXPECT_EQ(entries[4].size, 5);  // the link's own size: "b.txt"
}

// OpenSubdir resolves a name against an open handle and refuses both a symlink to a directory and
// a missing name. OpenDir refuses an empty path. Only the three handles that opened are closed.
TEST_F(PosixFileSystemTest, SubdirectoriesOpenThroughHandlesButLinksDoNot) {
    fs::create_directories(root_ + "/a/b");
    fs::create_directory_symlink("a", root_ + "/toa");
    PosixFileSystem file_system;
    FileSystem::Handle top = -1, a = -1, b = -1, link = -1;
    ASSERT_TRUE(file_system.OpenDir(root_, &top).ok());
    ASSERT_TRUE(file_system.OpenSubdir(top, "a", &a).ok());
    ASSERT_TRUE(file_system.OpenSubdir(a, "b", &b).ok());
    EXPECT_FALSE(file_system.OpenSubdir(top, "toa", &link).ok());
    EXPECT_FALSE(file_system.OpenSubdir(top, "missing", &link).ok());
    EXPECT_FALSE(file_system.OpenDir("", &link).ok());
    for (FileSystem::Handle h : {top, a, b}) file_system.CloseDir(h);
}

}  // namespace
}  // namespace zenolt
