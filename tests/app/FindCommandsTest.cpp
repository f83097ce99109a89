/*
 * Drives the find, export, ls and duplicates commands end to end against a catalogue built in a
 * temporary home. The fixture writes one tree and catalogues it twice, as Disk A and Disk B, so
 * expected counts come in pairs, one per disk. Each test calls Run, which clears both streams,
 * runs the command line with the shared environment and keeps the output text for Out. When a test
 * must change a record, it opens the catalogue files directly through DataDir.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "platform/Drives.h"
#include "store/Catalogue.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

// Two disks catalogued from the same tree (so every file is a duplicate), names with a quote
// and comma, a newline, a non-ASCII letter, and a ZIP archive with two entries.
class FindCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        home_ = temp_.path();
        // HOME points at the temporary directory and both XDG variables are unset, so the settings
        // and catalogue the commands use fall back to paths under that home, the data directory
        // being the one DataDir returns.
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        const std::string disk = home_ + "/disk";
        fs::create_directories(disk + "/Docs/Sub");
        std::ofstream(disk + "/README.TXT") << "hello";
        std::ofstream(disk + "/Docs/Say \"hi\", ok.txt") << "1";
        std::ofstream(disk + "/Docs/Line\nbreak.txt") << "12";
        std::ofstream(disk + "/Docs/Äpfel.TXT") << "123";
        std::ofstream(disk + "/Docs/Sub/big.bin") << std::string(5000, 'x');
        // python3's zipfile module builds the archive with two entries of 3 and 6 bytes; the
        // 6-byte entry is the smallest one listed by duplicates --min-size 6.
        const std::string zip =
            "/usr/bin/python3 -c \"import zipfile,sys; z=zipfile.ZipFile("
            "sys.argv[1],'w'); z.writestr('inner.txt','abc'); "
            "z.writestr('other.dat','abcdef'); z.close()\" '" +
            disk + "/Docs/Pack.zip'";
        ASSERT_EQ(std::system(zip.c_str()), 0);
        // The commands get the test's FakeDriveService through the environment.
        env_.drives = &drives_;
        for (const char* title : {"Disk A", "Disk B"}) {
            // title[5] is the letter after "Disk ", so only Disk A is put in the box Shelf; Disk B
            // gets an empty box, which shows as an empty column in the outputs below.
            ASSERT_EQ(Run({"catalog", disk, "--title", title, "--files", "all", "--archives",
                           "--no-write-title", "--box", title[5] == 'A' ? "Shelf" : ""}),
                      kExitOk)
                << err_.str();
        }
    }

    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        const int code = RunCommandLine(args, out_, err_, env_);
        // Copied so that Out returns one stable string whose begin and end belong together, unlike
        // out_.str(), which returns a fresh copy on each call.
        out_text_ = out_.str();
        return code;
    }
    const std::string& Out() const { return out_text_; }
    std::string DataDir() const { return home_ + "/.local/share/Brennick/data/"; }

    test_support::TempDir temp_;
    std::string home_;
    FakeDriveService drives_;
    CommandEnvironment env_;
    std::ostringstream out_, err_;
    std::string out_text_;
};

TEST_F(FindCommandsTest, FindCountsWithEachOption) {
    const struct {
        std::vector<std::string> args;
        const char* count;
    } cases[] = {
        {{"readme"}, "2"},
        {{"README", "--case"}, "0"},
        {{"Readme", "--case"}, "2"},
        {{"äPFEL"}, "2"},
        {{"*.txt"}, "10"},  // Readme, Say, Line, Äpfel, inner: on both disks
        {{"docs", "--whole"}, "2"},
        {{"docs", "--whole", "--files"}, "0"},
        {{"", "--dirs"}, "6"},
        {{"", "--archived"}, "4"},
        {{"", "--archived", "--dirs"}, "10"},
        {{"", "--disk", "Disk B"}, "11"},
        {{"", "--box", "Shelf"}, "11"},
        {{"", "--min-size", "5000"}, "2"},
        {{"", "--min-size", "4K"}, "2"},
        {{"", "--max-size", "3", "--files"}, "6"},
        {{"", "--after", "2000-01-01", "--before", "9999-12-31", "--dirs"}, "0"},
        {{"\"hi\","}, "2"},
        {{"\n"}, "2"},
        {{"nothing at all"}, "0"},
    };
    // Each case becomes find TEXT OPTIONS -c, and -c makes the output just the count and a
    // newline.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"find"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("-c");
        EXPECT_EQ(Run(args), kExitOk) << err_.str();
        EXPECT_EQ(Out(), std::string(c.count) + "\n") << testing::PrintToString(c.args);
    }
}

TEST_F(FindCommandsTest, FindWritesEachFormat) {
    // The date column is copied from the output itself, the ten characters after the size field,
    // so the expectation does not depend on when the file was written; the attributes column is
    // empty.
    ASSERT_EQ(Run({"find", "inner", "--disk", "Disk A", "--header"}), kExitOk) << err_.str();
    EXPECT_EQ(Out(),
              "path\tname\tkind\tsize\tdate\tattributes\tdisk\tbox\tarchive\n"
              "\\\\DOCS\\\\Pack.zip\\\\Inner.txt\tInner.txt\tarchived\t3\t" +
                  Out().substr(Out().find("\t3\t") + 3, 10) +
                  "\t\tDisk A\tShelf\t\\\\DOCS\\\\Pack.zip\n");
    ASSERT_EQ(Run({"find", "line", "--disk", "Disk A", "--format", "json"}), kExitOk);
    EXPECT_EQ(
        Out().rfind("{\"path\":\"\\\\DOCS\\\\Line\\nbreak.txt\",\"name\":\"Line\\nbreak.txt\",", 0),
        0u)
        << Out();
    EXPECT_NE(Out().find("\"archive\":null}\n"), std::string::npos) << Out();
    // With --dirs and -0, each record ends with a NUL instead of a newline: the two Sub folders,
    // one per disk, give exactly two NULs and no line break.
    ASSERT_EQ(Run({"find", "sub", "--dirs", "-0"}), kExitOk);
    EXPECT_EQ(std::count(Out().begin(), Out().end(), '\0'), 2);
    EXPECT_EQ(Out().find('\n'), std::string::npos);
}

// Each export is read back by Python's own readers: every entry once, names intact.
TEST_F(FindCommandsTest, ExportsReadBackByPython) {
    const std::string script = temp_.Write("check.py", R"(
import csv, json, sys
path, fmt, expected = sys.argv[1], sys.argv[2], int(sys.argv[3])
if fmt == "csv":
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
else:
    with open(path, encoding="utf-8") as f:
        rows = [json.loads(line) for line in f]
names = {r["name"] for r in rows}
want = {"Say \"hi\", ok.txt", "Line\nbreak.txt", "Äpfel.txt", "Inner.txt", "Big.bin"}
assert len(rows) == expected, len(rows)
assert want <= names, names
inner = [r for r in rows if r["name"] == "Inner.txt"][0]
assert inner["kind"] == "archived" and inner["archive"] == "\\DOCS\\Pack.zip", inner
assert str(inner["size"]) == "3", inner
)");
    // Disk A and Disk B each hold 11 entries, so --all exports 22 rows and a single disk 11.
    const struct {
        std::vector<std::string> which;
        const char* format;
        const char* rows;
    } cases[] = {{{"--all"}, "csv", "22"},
                 {{"--all"}, "json", "22"},
                 {{"Disk B"}, "csv", "11"},
                 {{"Disk B"}, "json", "11"}};
    for (const auto& c : cases) {
        const std::string file = temp_.path() + "/export." + c.format;
        std::vector<std::string> args = {"export"};
        args.insert(args.end(), c.which.begin(), c.which.end());
        args.insert(args.end(), {"--format", c.format, "--output", file});
        ASSERT_EQ(Run(args), kExitOk) << err_.str();
        // After a successful export, no file with the .partial suffix remains beside the output.
        EXPECT_FALSE(fs::exists(file + ".partial"));
        const std::string check =
            "/usr/bin/python3 '" + script + "' '" + file + "' " + c.format + " " + c.rows;
        EXPECT_EQ(std::system(check.c_str()), 0) << c.format << " " << c.which[0];
    }
}

TEST_F(FindCommandsTest, LsListsAFolderOrAnArchive) {
    ASSERT_EQ(Run({"ls", "Disk A"}), kExitOk) << err_.str();
    // Each line is fixed-width columns, then two blanks and the name: Readme.txt, of 5 bytes,
    // comes first, and a folder shows - for its size and ends in a backslash.
    EXPECT_EQ(Out().substr(0, 24), "A                   5  2");
    EXPECT_NE(Out().find("  Readme.txt\n"), std::string::npos) << Out();
    EXPECT_NE(Out().find("  -           Docs\\\n"), std::string::npos) << Out();
    EXPECT_EQ(std::count(Out().begin(), Out().end(), '\n'), 2);

    // Folder paths match without regard to case and accept a forward slash. Docs holds five
    // entries, and a newline in a name is printed escaped as \n.
    ASSERT_EQ(Run({"ls", "Disk A", "docs/"}), kExitOk) << err_.str();
    EXPECT_NE(Out().find("  Line\\nbreak.txt\n"), std::string::npos) << Out();
    EXPECT_NE(Out().find("  Sub\\\n"), std::string::npos) << Out();
    EXPECT_EQ(std::count(Out().begin(), Out().end(), '\n'), 5);

    ASSERT_EQ(Run({"ls", "Disk A", "\\DOCS\\PACK.ZIP"}), kExitOk) << err_.str();
    EXPECT_NE(Out().find("  Inner.txt\n"), std::string::npos) << Out();
    EXPECT_EQ(std::count(Out().begin(), Out().end(), '\n'), 2);

    // A missing folder or disk is a failure, not a usage error, and the message quotes the path in
    // catalogue form.
    EXPECT_EQ(Run({"ls", "Disk A", "Nowhere"}), kExitFailure);
    EXPECT_NE(err_.str().find("No folder \"\\Nowhere\\\""), std::string::npos) << err_.str();
    EXPECT_EQ(Run({"ls", "Disk C"}), kExitFailure);
    EXPECT_NE(err_.str().find("No disk titled \"Disk C\""), std::string::npos) << err_.str();
}

TEST_F(FindCommandsTest, DuplicatesAcrossDisksAndMarkedRecordsHidden) {
    // Only Big.bin reaches 5000 bytes; each of its two copies is listed with size, disk, box and
    // path, tab separated.
    ASSERT_EQ(Run({"duplicates", "--min-size", "5000"}), kExitOk) << err_.str();
    EXPECT_EQ(Out(),
              "Big.bin\t5000\tDisk A\tShelf\t\\\\DOCS\\\\SUB\\\\Big.bin\n"
              "Big.bin\t5000\tDisk B\t\t\\\\DOCS\\\\SUB\\\\Big.bin\n");
    // Largest first: the archive entry of 6 bytes comes last; smaller ones are left out.
    ASSERT_EQ(Run({"duplicates", "--min-size", "6"}), kExitOk) << err_.str();
    EXPECT_TRUE(
        Out().ends_with("Other.dat\t6\tDisk A\tShelf\t\\\\DOCS\\\\Pack.zip\\\\Other.dat\n"
                        "Other.dat\t6\tDisk B\t\t\\\\DOCS\\\\Pack.zip\\\\Other.dat\n"))
        << Out();
    EXPECT_EQ(std::count(Out().begin(), Out().end(), '\n'), 6);  // Big.bin, Pack.zip, Other.dat

    // Disk B's Big.bin marked as deleted (as the quick search deletes): no longer found.
    Catalogue catalogue(DataDir());
    CatalogueWriter w = catalogue.Write();
    uint32_t recno = 0;
    FileRecord shown;
    // Walks every record named Big.bin and keeps the number and contents of the one on Disk B; the
    // assertion below treats a RecNo of 0 as not found.
    for (TableCursor f = w.FindFiles("Big.bin"); !f.Eof(); f.Next()) {
        if (f.Text(FileColumn::kDiskName) == "Disk B") {
            recno = f.RecNo();
            shown = f.File();
        }
    }
    ASSERT_NE(recno, 0u);
    ASSERT_TRUE(w.DeleteFile(recno, shown));
    // Closed before the next commands, which open the catalogue again from the same data
    // directory.
    w.Close();
    // With one copy left, Big.bin is no longer a duplicate, and find sees only Disk A's copy.
    ASSERT_EQ(Run({"duplicates", "--min-size", "5000"}), kExitOk);
    EXPECT_EQ(Out(), "");
    ASSERT_EQ(Run({"find", "big", "-c"}), kExitOk);
    EXPECT_EQ(Out(), "1\n");
}

// Each case is a usage error with kExitUsage and a message naming the mistake; for example, 12Q is
// no size and month 13 is no date.
TEST_F(FindCommandsTest, UsageMistakes) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"find"}, "find needs exactly one TEXT"},
        {{"find", "x", "--min-size", "12Q"}, "--min-size needs a size"},
        {{"find", "x", "--max-size", "99999999999T"}, "--max-size"},
        {{"find", "x", "--after", "2024-13-01"}, "--after needs a date as YYYY-MM-DD"},
        {{"find", "x", "--format", "xml"}, "--format must be tsv, csv or json"},
        {{"export", "--all", "--output", "x.csv"}, "export needs --format csv or json"},
        {{"export", "--all", "--format", "csv"}, "export needs --output FILE"},
        {{"export", "--format", "csv", "--output", "x.csv"}, "TITLE or --all"},
        {{"ls"}, "ls needs the disk's TITLE"},
        {{"duplicates", "extra"}, "unexpected argument"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), kExitUsage) << testing::PrintToString(c.args);
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    }
    // An unknown disk is a failure instead, and the export leaves no output file behind.
    EXPECT_EQ(Run({"export", "Disk C", "--format", "csv", "--output", temp_.path() + "/x.csv"}),
              kExitFailure);
    EXPECT_FALSE(fs::exists(temp_.path() + "/x.csv"));
}

}  // namespace
}  // namespace zenolt
