/*
 * Tests ReadDiskTitle and WriteDiskTitle against real files in temporary trees. Reading takes the
 * first line of the Quenmar.lbl title file, found in any letter case. Without that file it falls
 * back to a volume label supplied by a callback or by a drive service. Writing stores one line
 * ended by CRLF and reports each failure once through the messages sink.
 */
#include "catalog/DiskTitle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/catalog/RecordingMessages.h"
#include "tests/catalog/TempTree.h"

namespace zenolt {
namespace {

// Returns the whole file as bytes, so line ends and any trailing blanks can be compared exactly.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ReadDiskTitleTest, FirstLineOfTheTitleFile) {
    struct Case {
        const char* file_name;
        std::string bytes;
        std::string title;
    };
    // A line ends at CRLF, LF or CR, and leading and trailing blanks are kept. Bytes that are not
    // UTF-8 are decoded as Windows-1252. A title is cut to 255 characters whether or not the line
    // ends.
    const Case cases[] = {
        {"Quenmar.lbl", "Holiday 2001\r\nsecond line\r\n", "Holiday 2001"},
        {"QUENMAR.LBL", "  blanks kept  \r\n", "  blanks kept  "},
        {"quenmar.lbl", "no line end", "no line end"},
        {"Quenmar.lbl", "lf only\nx", "lf only"},
        {"Quenmar.lbl", "cr only\rx", "cr only"},
        {"Quenmar.lbl", "", ""},
        {"Quenmar.lbl", "caf\xC3\xA9\r\n", "caf\xC3\xA9"},  // UTF-8 kept
        {"Quenmar.lbl", "caf\xE9\r\n", "caf\xC3\xA9"},      // Windows-1252 decoded
        {"Quenmar.lbl", std::string(300, 'x') + "\r\n", std::string(255, 'x')},
        {"Quenmar.lbl", std::string(2000, 'y'), std::string(255, 'y')},
    };
    for (const Case& c : cases) {
        TempTree tree;
        tree.File(c.file_name, c.bytes);
        // The label callback returns LABEL, which never shows up in the results, so it is not used
        // while a title file exists.
        EXPECT_EQ(ReadDiskTitle(tree.root(), [] { return std::string("LABEL"); }), c.title)
            << c.file_name << " " << c.bytes.substr(0, 20);
    }
}

TEST(ReadDiskTitleTest, LongUtf8LineIsCutAtCharacters) {
    TempTree tree;
    std::string line;
    for (int i = 0; i < 400; ++i) line += "\xC3\xA9";  // é, 2 bytes each
    tree.File("Quenmar.lbl", line);
    const std::string title = ReadDiskTitle(tree.root(), nullptr);
    // 400 two-byte characters are cut to 255 characters, that is 510 bytes, and never in the
    // middle of a character.
    EXPECT_EQ(title.size(), 510u);
    EXPECT_EQ(title, line.substr(0, 510));
}

TEST(ReadDiskTitleTest, VolumeLabelWhenThereIsNoTitleFile) {
    TempTree tree;
    // The label gets its first letter kept and the rest lower-cased, so DATA DISK gives Data disk.
    EXPECT_EQ(ReadDiskTitle(tree.root(), [] { return std::string("DATA DISK"); }), "Data disk");
    EXPECT_EQ(ReadDiskTitle(tree.root(), [] { return std::string(); }), "");
    // Nothing mounted: no title, and no label is asked for.
    bool asked = false;
    // An empty root is taken as nothing mounted and returns "" before the callback runs.
    EXPECT_EQ(ReadDiskTitle("",
                            [&] {
                                asked = true;
                                return std::string("X");
                            }),
              "");
    EXPECT_FALSE(asked);
    FakeDriveService drives;
    drives.label = "MY STICK";
    drives.root = tree.root();
    Drive stick;
    stick.device = "/dev/sdz1";
    // The Drive overload gets its root and label from the drive service and returns "" when the
    // service reports no root.
    EXPECT_EQ(ReadDiskTitle(stick, drives), "My stick");
    drives.root = "";
    EXPECT_EQ(ReadDiskTitle(stick, drives), "");
}

TEST(ReadDiskTitleTest, UnreadableTitleFileIsAnError) {
    TempTree tree;
    // A directory with the title file's name cannot be read as a file, and that throws instead of
    // falling back to the label.
    tree.Dir("Quenmar.lbl");
    EXPECT_THROW(ReadDiskTitle(tree.root(), nullptr), ZenoltError);
}

TEST(ReadDiskTitleTest, APipeUnderTheNameDoesNotBlock) {
    TempTree tree;
    // A FIFO under the title name gives "" instead of waiting for a writer.
    ASSERT_EQ(mkfifo(tree.Path("Quenmar.lbl").c_str(), 0644), 0);
    EXPECT_EQ(ReadDiskTitle(tree.root(), nullptr), "");
}

TEST(WriteDiskTitleTest, WritesOneTrimmedLineAndReadsBack) {
    TempTree tree;
    RecordingMessages messages;
    ASSERT_TRUE(WriteDiskTitle(tree.root(), "  My Disk \t ", messages));
    // Trailing blanks and tabs are trimmed while leading blanks stay, and the line ends with CRLF.
    EXPECT_EQ(ReadBytes(tree.Path("Quenmar.lbl")), "  My Disk\r\n");
    EXPECT_EQ(ReadDiskTitle(tree.root(), nullptr), "  My Disk");
    // Rewritten, not appended to.
    ASSERT_TRUE(WriteDiskTitle(tree.root(), "Short", messages));
    EXPECT_EQ(ReadBytes(tree.Path("Quenmar.lbl")), "Short\r\n");
    EXPECT_TRUE(messages.shown.empty());
}

// An existing file is rewritten under its own spelling instead of a second file being created.
TEST(WriteDiskTitleTest, KeepsTheSpellingOfAnExistingFile) {
    TempTree tree;
    tree.File("QUENMAR.LBL", "Old\r\n");
    RecordingMessages messages;
    ASSERT_TRUE(WriteDiskTitle(tree.root(), "New", messages));
    EXPECT_EQ(ReadBytes(tree.Path("QUENMAR.LBL")), "New\r\n");
    EXPECT_FALSE(std::filesystem::exists(tree.Path("Quenmar.lbl")));
}

TEST(WriteDiskTitleTest, FailureIsReportedOnceWithTheErrorText) {
    TempTree tree;
    tree.Dir("Quenmar.lbl");  // a directory in the way
    RecordingMessages messages;
    EXPECT_FALSE(WriteDiskTitle(tree.root(), "T", messages));
    // Three separate failures, each giving one message: a directory in the way, a directory that
    // does not exist, and no disk at all.
    EXPECT_FALSE(WriteDiskTitle(tree.Path("missing/"), "T", messages));
    EXPECT_FALSE(WriteDiskTitle("", "T", messages));
    ASSERT_EQ(messages.shown.size(), 3u);
    // The message is the fixed text followed directly by the system error text, with no space
    // between.
    EXPECT_EQ(messages.shown[0], "Quenmar could not write title to disk.Is a directory");
    EXPECT_EQ(messages.shown[1], "Quenmar could not write title to disk.No such file or directory");
    EXPECT_EQ(messages.shown[2], "Quenmar could not write title to disk.No disk in the drive");
    EXPECT_EQ(messages.kinds[0], MessageKind::kError);
}

}  // namespace
}  // namespace zenolt
