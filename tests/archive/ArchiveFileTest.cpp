// How archive files are opened: read-only files are listed, anything that cannot be opened
// (or is no regular file) yields nothing and no message.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "catalog/archive/ArchiveReader.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    std::string out, err;
};

// Runs the listing tool as the unprivileged user 65534 (the tests run as root in CI, and root
// may open any file for writing). The tool is copied next to the archive, where that user can
// reach it.
ToolRun RunAsNobody(const std::string& dir, const std::string& archive) {
    const std::string tool = dir + "/archive_list";
    fs::copy_file(ZENOLT_ARCHIVE_LIST_TOOL, tool, fs::copy_options::overwrite_existing);
    ::chmod(tool.c_str(), 0755);
    const std::string command = "setpriv --reuid=65534 --regid=65534 --clear-groups '" + tool +
                                "' '" + archive + "' >'" + dir + "/out' 2>'" + dir + "/err'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return {test::ReadBytes(dir + "/out"), test::ReadBytes(dir + "/err")};
}

TEST(ArchiveFileTest, ReadOnlyArchiveIsListed) {
    test::TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    const std::string path = temp.path() + "/three.zip";
    fs::copy_file(test::ArchiveFixtureDir() + "/three.zip", path);
    ::chmod(path.c_str(), 0444);
    if (::geteuid() == 0) {
        const ToolRun run = RunAsNobody(temp.path(), path);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.substr(0, run.out.find('\t')), "README.TXT");
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3);
    } else {
        test::RecordingMessages messages;
        EXPECT_EQ(ReadArchive(path, kArchiveZip, &messages).size(), 3u);
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST(ArchiveFileTest, UnreadableArchiveYieldsNothingAndNoMessage) {
    test::TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    const std::string path = temp.path() + "/three.zip";
    fs::copy_file(test::ArchiveFixtureDir() + "/three.zip", path);
    ::chmod(path.c_str(), 0);
    if (::geteuid() == 0) {
        const ToolRun run = RunAsNobody(temp.path(), path);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "");
    } else {
        test::RecordingMessages messages;
        EXPECT_TRUE(ReadArchive(path, kArchiveZip, &messages).empty());
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST(ArchiveFileTest, WhatIsNoRegularFileYieldsNothing) {
    test::TempDir temp;
    const std::string fixture = test::ArchiveFixtureDir() + "/three.zip";
    const std::string fifo = temp.path() + "/pipe.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_directory(temp.path() + "/dir.zip");
    fs::create_symlink(fixture, temp.path() + "/link.zip");  // the scan never follows links
    for (const char* name : {"missing.zip", "pipe.zip", "dir.zip", "link.zip"}) {
        test::RecordingMessages messages;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(ReadArchive(temp.path() + "/" + name, kArchiveZip, &messages).empty()) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << name;
        EXPECT_TRUE(messages.shown.empty()) << name;
    }
}

TEST(ArchiveFileTest, MessageNamesTheArchiveWithoutItsDirectory) {
    test::TempDir temp;
    std::string bytes = test::ReadBytes(test::ArchiveFixtureDir() + "/three.zip");
    const size_t first = bytes.find("PK\x01\x02");
    bytes[bytes.find("PK\x01\x02", first + 1)] = 'X';  // second central header
    const std::string path = temp.path() + "/Broken.ZIP";
    test::WriteBytes(path, bytes);
    test::RecordingMessages messages;
    std::vector<TArchiveObject> list;
    EXPECT_TRUE(ReadArchive(path, ArchiveKindForName(path), &list, &messages));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "README.TXT");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].first, "File Error");
    EXPECT_EQ(messages.shown[0].second, "Broken.ZIP is corrupted, not all file info available");
    // Without a message service the reader still stops there quietly.
    EXPECT_EQ(ReadArchive(path, kArchiveZip, nullptr).size(), 1u);
}

}  // namespace
}  // namespace zenolt
