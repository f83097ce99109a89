/*
 * End-to-end tests that drive RunCommandLine the way a shell would and compare exit codes and the
 * exact stdout and stderr text. The fixture gives every test a fresh HOME holding a small disk
 * tree, a fake drive service, a fixed clock and a scripted stdin, and Run clears both output
 * streams before each call. Commands in one test build on each other, because the catalogue they
 * write persists in the install directory below HOME. The concurrency tests take CatalogueLock
 * directly and run commands in a thread or in forked children, and one test reopens the catalogue
 * files to inspect stored bitmaps.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "icons/IcoBmp.h"
#include "labels/LabelCommand.h"
#include "platform/Clock.h"
#include "platform/Drives.h"
#include "store/Catalogue.h"
#include "store/CatalogueLock.h"
#include "tests/icons/IconFixtures.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

// Every run gets a fresh HOME with nothing in it; the disk is a small temporary tree.
class CommandLineEndToEndTest : public testing::Test {
protected:
    // The temporary directory becomes HOME, and both XDG variables are unset, so the settings file
    // and the install directory resolve below it and a developer's own files are never touched. TZ
    // is set to UTC so catalogue dates print the same on every machine. The two files have 5 and 7
    // bytes, which are the sizes that the search tests expect.
    void SetUp() override {
        home_ = temp_.path();
        setenv("HOME", home_.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        setenv("TZ", "UTC", 1);
        disk_ = home_ + "/disk";
        fs::create_directories(disk_ + "/Docs");
        std::ofstream(disk_ + "/README.TXT") << "hello";
        std::ofstream(disk_ + "/Docs/Report.doc") << "1234567";
        drives_.free_space = 1000;
        env_.drives = &drives_;
        env_.clock = &clock_;
        env_.in = &in_;
    }

    // Both streams are emptied first, so every check after a Run sees only that command's output.
    // The state on disk is kept between calls.
    int Run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunCommandLine(args, out_, err_, env_);
    }

    // Declared first so that it is constructed before home_ and disk_, which SetUp derives from
    // its path.
    test_support::TempDir temp_;
    std::string home_, disk_;
    FakeDriveService drives_;
    FakeClock clock_{1700000000};  // 2023-11-14
    std::istringstream in_;
    CommandEnvironment env_;
    std::ostringstream out_, err_;
};

// Boxes are listed sorted: "Attic" is added after "Shelf A" but printed before it. Deleting a
// title or removing a box twice fails the second time with kExitFailure.
TEST_F(CommandLineEndToEndTest, CatalogueSearchListAndDelete) {
    ASSERT_EQ(Run({"boxes", "add", "Shelf A"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"boxes", "add", "Attic"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"boxes"}), kExitOk);
    EXPECT_EQ(out_.str(), "Attic\nShelf A\n");

    ASSERT_EQ(Run({"catalog", disk_, "--title", "Holiday", "--kind", "floppy", "--box", "Shelf A",
                   "--comment", "photos"}),
              kExitOk)
        << err_.str();
    EXPECT_EQ(out_.str(), "Catalogued \"Holiday\": 4 entries\n");
    // The install directory was made on first use, below the temporary HOME.
    EXPECT_TRUE(fs::exists(home_ + "/.local/share/Brennick/data/Files.dbf"));
    EXPECT_TRUE(fs::exists(home_ + "/.local/share/Brennick/labels"));

    ASSERT_EQ(Run({"disks"}), kExitOk);
    EXPECT_EQ(out_.str(), "Holiday\tShelf A\tfloppy\t2023-11-14\t4\n");

    ASSERT_EQ(Run({"search", "Re"}), kExitOk);
    std::istringstream lines(out_.str());
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_FALSE(std::getline(lines, third));
    // Search prints seven tab-separated fields (name, disk, box, folder, size, date, comments).
    // The inner rfind finds the tab before the last one, so the substring ends after the size
    // field. For example, "Readme.txt\tHoliday\tShelf A\t\\\t5\t<date>\t" keeps everything up to
    // "5". The stored name "Readme.txt" differs in case from README.TXT on disk.
    EXPECT_EQ(first.substr(0, first.rfind('\t', first.rfind('\t') - 1)),
              "Readme.txt\tHoliday\tShelf A\t\\\\\t5");  // a backslash escaped
    EXPECT_EQ(second.substr(0, second.find('\t')), "Report.doc");
    // The folder of a file below the root is shown as \DOCS\, with each backslash doubled by the
    // escaping.
    EXPECT_NE(second.find("\t\\\\DOCS\\\\\t7\t"), std::string::npos) << second;
    ASSERT_EQ(Run({"search", "re"}), kExitOk);  // case matters
    EXPECT_EQ(out_.str(), "");

    ASSERT_EQ(Run({"delete", "Holiday"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"disks"}), kExitOk);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(Run({"delete", "Holiday"}), kExitFailure);
    EXPECT_NE(err_.str().find("No disk titled \"Holiday\""), std::string::npos);

    ASSERT_EQ(Run({"boxes", "remove", "Attic"}), kExitOk);
    EXPECT_EQ(Run({"boxes", "remove", "Attic"}), kExitFailure);
    ASSERT_EQ(Run({"boxes"}), kExitOk);
    EXPECT_EQ(out_.str(), "Shelf A\n");
}

// A name with a tab, a newline or a backslash stays one record of seven fields.
TEST_F(CommandLineEndToEndTest, SearchOutputEscapesTabsNewlinesAndBackslashes) {
    // The file name holds a real tab, a newline and a backslash, which the search output must
    // escape as \t, \n and \\.
    std::ofstream(disk_ + "/Tab\there\nnext\\.txt") << "x";
    ASSERT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"search", "Tab"}), kExitOk);
    // The output ends with a 10-character date, a tab for the empty comments and a newline. The
    // last 12 characters are therefore date + "\t\n", and substr(size - 12, 10) takes just the
    // date, so the test does not depend on the file's own timestamp.
    EXPECT_EQ(out_.str(), "Tab\\there\\nnext\\\\.txt\tT\t\t\\\\\t1\t" +
                              out_.str().substr(out_.str().size() - 12, 10) + "\t\n");
    ASSERT_EQ(Run({"search", "Tab", "-0", "--format", "csv"}), kExitOk);
    // With -0 each CSV record ends in a NUL byte. The header is 39 visible characters plus that
    // NUL, which makes 40, so the length form of the constructor is needed; a plain literal would
    // stop at the embedded NUL.
    EXPECT_EQ(out_.str().substr(0, out_.str().find('\0') + 1),
              std::string("name,disk,box,folder,size,date,comments\0", 40));
}

TEST_F(CommandLineEndToEndTest, ExistingTitle) {
    ASSERT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all"}), kExitOk) << err_.str();
    // One more file on the disk: a replacing run then reports 5 entries instead of 4, which shows
    // whether the stored disk really was replaced.
    std::ofstream(disk_ + "/new.txt") << "";

    // Not on a terminal and not told: fail, saying what happened and what to do.
    EXPECT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all"}), kExitFailure);
    EXPECT_EQ(err_.str(),
              "zenolt: a disk titled \"T\" is already catalogued; nothing was changed. Use --yes "
              "to replace it or --no to keep it.\n");
    EXPECT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all", "--no"}), kExitOk);
    EXPECT_EQ(out_.str(), "Kept the stored disk \"T\"\n");
    ASSERT_EQ(Run({"disks"}), kExitOk);
    // With no --kind the disk is stored as "zip", and with no --box the box field is empty, giving
    // two tabs in a row.
    EXPECT_EQ(out_.str(), "T\t\tzip\t2023-11-14\t4\n");

    // On a terminal: asked, "n" keeps, "y" overwrites; the progress line goes to stderr.
    env_.terminal = true;
    in_.str("n\n");
    EXPECT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all"}), kExitOk);
    EXPECT_EQ(err_.str(), "Disk Title Exists, Overwrite? [y/N] ");
    // The first prompt read "n\n" and may have left eofbit set. str() alone does not reset the
    // stream state, so clear() is needed before the next answer can be read.
    in_.clear();
    in_.str("y\n");
    EXPECT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all"}), kExitOk);
    // rfind(..., 0) == 0 is a starts-with test. After the prompt, the terminal progress line
    // begins with a carriage return on the same stderr stream.
    EXPECT_EQ(err_.str().rfind("Disk Title Exists, Overwrite? [y/N] \r", 0), 0u) << err_.str();
    EXPECT_EQ(out_.str(), "Catalogued \"T\": 5 entries\n");
    env_.terminal = false;
    EXPECT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all", "--yes"}), kExitOk);
    ASSERT_EQ(Run({"disks"}), kExitOk);
    EXPECT_EQ(out_.str(), "T\t\tzip\t2023-11-14\t5\n");
}

// Only the settings file differs from a plain run here, so the title file and the entry count come
// from its values. The file written to the disk is listed by the walk, which turns the usual 4
// entries into 5.
TEST_F(CommandLineEndToEndTest, DefaultsComeFromTheSettings) {
    fs::create_directories(home_ + "/.config");
    std::ofstream(home_ + "/.config/Brennick.ini")
        << "[Radio]\nFilesToCat=1\nWriteLabel=1\nCatalogArch=0\n";
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Zip disk"}), kExitOk) << err_.str();
    EXPECT_TRUE(fs::exists(disk_ + "/Quenmar.lbl"));  // written before the walk, so listed
    EXPECT_EQ(out_.str(), "Catalogued \"Zip disk\": 5 entries\n");
    // Removed so that the later runs start from the bare tree and their "not written" expectations
    // can be checked.
    fs::remove(disk_ + "/Quenmar.lbl");
    // A CD-ROM never gets a title file; "dirs" records directories only.
    ASSERT_EQ(Run({"catalog", disk_, "--title", "CD", "--kind", "cdrom", "--files", "dirs"}),
              kExitOk);
    EXPECT_FALSE(fs::exists(disk_ + "/Quenmar.lbl"));
    EXPECT_EQ(out_.str(), "Catalogued \"CD\": 2 folders; files not listed\n");
    // Automatic: directories only on a Zip disk, everything on a floppy.
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Auto zip", "--files", "auto", "--no-write-title"}),
              kExitOk);
    EXPECT_EQ(out_.str(),
              "Catalogued \"Auto zip\": 2 folders; files not listed: --files all lists them\n");
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Auto floppy", "--files", "auto", "--kind",
                   "floppy", "--no-write-title"}),
              kExitOk);
    EXPECT_EQ(out_.str(), "Catalogued \"Auto floppy\": 4 entries\n");
}

// The option is accepted both before the command and after it, in both the separate-value form and
// the "=" form. The default install directory stays untouched by it.
TEST_F(CommandLineEndToEndTest, InstallDirOverridesTheSetting) {
    const std::string install = home_ + "/elsewhere";
    ASSERT_EQ(Run({"--install-dir", install, "boxes", "add", "B"}), kExitOk) << err_.str();
    EXPECT_TRUE(fs::exists(install + "/data/Boxes.dbf"));
    ASSERT_EQ(Run({"boxes", "--install-dir=" + install}), kExitOk);
    EXPECT_EQ(out_.str(), "B\n");
    ASSERT_EQ(Run({"boxes"}), kExitOk);  // the default install directory has none
    EXPECT_EQ(out_.str(), "");
}

// Without --layout, label takes the layout at the stored index of the list the window shows:
// subfolders walked, hidden names left out (one level with hidden names would choose "B").
TEST_F(CommandLineEndToEndTest, LabelChoosesFromTheWindowsLayoutList) {
    // The first run also creates the labels directory that the layouts are written into below.
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Holiday"}), kExitOk) << err_.str();
    const std::string labels = home_ + "/.local/share/Brennick/labels/";
    // The walk includes the subfolder and skips the hidden name, so the list is B, C and the
    // stored index 1 selects "C". The layout name reaches the renderer without its extension.
    for (const std::string name : {"b.qr2", ".a hidden.qr2", "more/c.qr2"}) {
        fs::create_directories(fs::path(labels + name).parent_path());
        std::ofstream(labels + name) << "layout";
    }
    fs::create_directories(home_ + "/.config");
    std::ofstream(home_ + "/.config/Brennick.ini") << "[Defaults]\nZipLabel=1\n";
    std::vector<std::string> rendered;
    // The renderer is replaced with a recorder, so no PDF is produced and only the chosen layout
    // path is checked.
    env_.render_label = [&](const labels::LabelJob& job, const labels::LabelDisks&, std::ostream&) {
        rendered.push_back(job.labels_dir + job.layout_name);
        return 0;
    };
    ASSERT_EQ(Run({"label", "Holiday", "--output", home_ + "/label.pdf"}), kExitOk) << err_.str();
    EXPECT_EQ(rendered, std::vector<std::string>{labels + "C"});

    // The layout follows the kind the disk was catalogued as; --kind still overrides it.
    std::ofstream(home_ + "/.config/Brennick.ini") << "[Defaults]\nZipLabel=1\nCDRomLabel=0\n";
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Disc", "--kind", "cdrom"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"label", "Disc", "--output", home_ + "/label.pdf"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"label", "Disc", "--output", home_ + "/label.pdf", "--kind", "zip"}), kExitOk);
    EXPECT_EQ(rendered, (std::vector<std::string>{labels + "C", labels + "B", labels + "C"}));
}

TEST_F(CommandLineEndToEndTest, UsageAndFailures) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"catalog", "DISK"}, kExitUsage, "catalog needs --title TITLE"},
        {{"catalog", "--title", "x"}, kExitUsage, "exactly one ROOT"},
        {{"catalog", "DISK", "--title"}, kExitUsage, "--title needs a value"},
        {{"catalog", "DISK", "--title", "x", "--kind", "tape"}, kExitUsage, "--kind must be"},
        {{"catalog", "DISK", "--title", "x", "--files", "some"}, kExitUsage, "--files must be"},
        {{"catalog", "DISK", "--title", "x", "--yes", "--no"}, kExitUsage, "exclude each other"},
        {{"catalog", "DISK", "--title", "x", "--frobnicate"}, kExitUsage, "unknown option"},
        {{"catalog", home_ + "/missing", "--title", "x"}, kExitFailure, "not a directory"},
        {{"search"}, kExitUsage, "exactly one TEXT"},
        {{"delete"}, kExitUsage, "exactly one TITLE"},
        {{"disks", "extra"}, kExitUsage, "takes no argument"},
        {{"boxes", "paint", "x"}, kExitUsage, "'add NAME' or 'remove NAME'"},
        {{"boxes", "add", "  "}, kExitUsage, "a box needs a name"},
        {{"--install-dir"}, kExitUsage, "--install-dir needs a value"},
        {{"--install-dir", "/tmp"}, kExitUsage, "Usage: zenolt"},
        {{"frob"}, kExitUsage, "unknown command or option 'frob'"},
    };
    // Each case is copied so that its "DISK" placeholder can be rewritten in place while the const
    // table stays unchanged.
    for (Case c : cases) {
        for (std::string& a : c.args) {
            if (a == "DISK") a = disk_;
        }
        EXPECT_EQ(Run(c.args), c.code) << c.args[0] << " " << err_.str();
        EXPECT_NE(err_.str().find(c.err), std::string::npos) << err_.str();
    }
}

// A title, box or comment longer than its field is stored cut at a whole character: the success
// line shows what was stored and stderr says what was cut. A value that fits says nothing.
TEST_F(CommandLineEndToEndTest, LongValuesAreCutAndSaySo) {
    // The title has 24 'T's followed by the two-byte "é" at bytes 25 and 26. A cut at 25 bytes
    // would split the character, so only the 24 'T's are stored.
    const std::string title = std::string(24, 'T') + "\xC3\xA9xyz";  // "é" across byte 25
    const std::string box = std::string(30, 'B');
    const std::string comment = std::string(45, 'C');
    ASSERT_EQ(Run({"catalog", disk_, "--title", title, "--box", box, "--comment", comment,
                   "--files", "all", "--no-write-title"}),
              kExitOk)
        << err_.str();
    // Box 30 bytes → 25, comment 45 bytes → 40; these are the field widths given in the warnings.
    const std::string stored_title(24, 'T'), stored_box(25, 'B'), stored_comment(40, 'C');
    EXPECT_EQ(out_.str(), "Catalogued \"" + stored_title + "\": 4 entries\n");
    EXPECT_EQ(err_.str(),
              "zenolt: warning: the title is longer than its 25 bytes; stored as \"" +
                  stored_title +
                  "\"\n"
                  "zenolt: warning: the box is longer than its 25 bytes; stored as \"" +
                  stored_box +
                  "\"\n"
                  "zenolt: warning: the comment is longer than its 40 bytes; stored as \"" +
                  stored_comment + "\"\n");
    ASSERT_EQ(Run({"disks"}), kExitOk);
    EXPECT_EQ(out_.str(), stored_title + "\t" + stored_box + "\tzip\t2023-11-14\t4\n");
    // The same long title finds the stored disk.
    EXPECT_EQ(Run({"catalog", disk_, "--title", title, "--no"}), kExitOk);
    EXPECT_EQ(out_.str(), "Kept the stored disk \"" + stored_title + "\"\n");

    // Exactly full, or longer by blanks only: nothing is cut.
    ASSERT_EQ(Run({"catalog", disk_, "--title", std::string(25, 'F') + "  ", "--box",
                   std::string(25, 'b'), "--files", "all", "--no-write-title"}),
              kExitOk);
    EXPECT_EQ(out_.str(), "Catalogued \"" + std::string(25, 'F') + "\": 4 entries\n");
    EXPECT_EQ(err_.str(), "");

    // Adding a box on its own applies the same cut and warning as the box option of catalog.
    ASSERT_EQ(Run({"boxes", "add", box}), kExitOk);
    EXPECT_EQ(err_.str(), "zenolt: warning: the box is longer than its 25 bytes; stored as \"" +
                              stored_box + "\"\n");
}

// Every failure of every command says it comes from zenolt, on its first line; an option that
// takes a value says so when the value is missing.
TEST_F(CommandLineEndToEndTest, EveryErrorStartsWithTheProgramName) {
    // A stored disk named "Disk" lets the label cases get past the title lookup to the checks on
    // position and layout.
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Disk", "--no-write-title"}), kExitOk);
    const std::string dir = home_ + "/files/";
    fs::create_directories(dir);
    std::ofstream(dir + "bad.json") << "{ not a layout";
    std::ofstream(dir + "bad.qr2") << "not a layout either";
    // The renderer writes bare lines, as the real one does.
    env_.render_label = [](const labels::LabelJob&, const labels::LabelDisks&, std::ostream& err) {
        err << "Position 99 is not on the sheet (1 to 10)\nsecond line\n";
        return 1;
    };
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // A following word that is a command name or looks like an option is never taken as an
    // option's value, so "--install-dir disks" and "--title --yes" both report the missing value.
    const std::vector<Case> cases = {
        {{"disks", "--install-dir"}, kExitUsage, "--install-dir needs a value"},
        {{"--install-dir", "disks"}, kExitUsage, "--install-dir needs a value"},
        {{"search", "--install-dir"}, kExitUsage, "--install-dir needs a value"},
        {{"catalog", disk_, "--title"}, kExitUsage, "--title needs a value"},
        {{"catalog", disk_, "--title", "--yes"}, kExitUsage, "--title needs a value"},
        {{"catalog", disk_, "--title", "x", "--box", "--comment", "c"},
         kExitUsage,
         "--box needs a value"},
        {{"catalog", disk_, "--title", "x", "--yes=1"}, kExitUsage, "--yes takes no value"},
        {{"disks", "--box", "x"}, kExitUsage, "unknown option '--box'"},
        {{"boxes", "add"}, kExitUsage, "'add NAME' or 'remove NAME'"},
        {{"delete", "Nothing"}, kExitFailure, "No disk titled"},
        {{"label", "Disk", "--output"}, kExitUsage, "--output needs a value"},
        {{"label", "Disk", "--output", dir + "x.txt"}, kExitUsage, "must name a .pdf or .png"},
        {{"label", "Disk", "--position", "0", "--output", dir + "x.pdf"},
         kExitUsage,
         "--position needs a number"},
        {{"label", "Nothing", "--output", dir + "x.pdf", "--layout", "Zip disk"},
         kExitFailure,
         "No disk titled"},
        {{"label", "Disk", "--output", dir + "x.pdf", "--layout", "Zip disk", "--position", "99"},
         kExitFailure,
         "Position 99 is not on the sheet"},
        {{"layout", "frobnicate"}, kExitUsage, "layout needs"},
        {{"layout", "dump", dir + "missing.qr2"}, kExitFailure, "Cannot read"},
        {{"layout", "dump", dir + "bad.qr2"}, kExitFailure, "bad.qr2: "},
        {{"layout", "compile", dir + "missing.json", dir + "x.qr2"}, kExitFailure, "Cannot read"},
        {{"layout", "compile", dir + "bad.json", dir + "x.qr2"}, kExitFailure, "bad.json: "},
        {{"layout", "compile", dir + "bad.json"}, kExitUsage, "layout needs"},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& a : c.args) command += " " + a;
        EXPECT_EQ(Run(c.args), c.code) << command << ": " << err_.str();
        // rfind(prefix, 0) == 0 checks that stderr starts with the program-name prefix. The check
        // on out_ below shows that no failing command prints anything to stdout.
        EXPECT_EQ(err_.str().rfind("zenolt: ", 0), 0u) << command << ": " << err_.str();
        EXPECT_NE(err_.str().find(c.err), std::string::npos) << command << ": " << err_.str();
        EXPECT_EQ(out_.str(), "") << command;
        if (c.code == kExitFailure) {  // every line of a failure, not only the first
            std::istringstream lines(err_.str());
            for (std::string line; std::getline(lines, line);) {
                EXPECT_EQ(line.rfind("zenolt: ", 0), 0u) << command << ": " << line;
            }
        }
    }
}

// --icon FILE[#N]: an icon file as it is, or icon N of a program; the disk's label bitmap shows
// which icon was taken, and a failed run stores no disk. An icon a label cannot print (32-bit
// colour) or a file that is no icon is said on stderr; the disk is stored without a picture.
TEST_F(CommandLineEndToEndTest, LabelIconFromAnIconFileOrAProgram) {
    using fixtures::ImageRecipe;
    // Every test icon is 32×32 at 4 bits per pixel in one solid palette colour, so the blue, red
    // and green icons differ only in colour.
    const auto recipe = [](int colour) {
        return ImageRecipe{32, 32, 4, false, fixtures::Solid(fixtures::Palette16(colour))};
    };
    // The bitmap a disk should store is made by converting the same icon bytes with TIcoBmp, so
    // the comparison does not depend on the bitmap format.
    const auto bitmap = [](const std::string& ico) {
        std::string bmp;
        EXPECT_TRUE(TIcoBmp().ConvertIconBytes(ico, &bmp));
        return bmp;
    };
    const std::string blue = fixtures::MakeIcoFile({recipe(9)});
    const std::string red = fixtures::MakeIcoFile({recipe(12)});
    const std::string green = fixtures::MakeIcoFile({recipe(10)});
    const std::string dir = home_ + "/icons/";
    fs::create_directories(dir);
    std::ofstream(dir + "blue.ico", std::ios::binary) << blue;
    std::ofstream(dir + "odd#name.ico", std::ios::binary) << blue;
    // A program with two icons, red then green. "#N" counts icons by position from 0, so #0 or no
    // suffix gives red, #1 gives green, and #2 does not exist.
    std::ofstream(dir + "two.exe", std::ios::binary) << fixtures::MakeNeFile(
        {{"", 1, {fixtures::MakeImage(recipe(12))}}, {"", 2, {fixtures::MakeImage(recipe(10))}}});
    std::ofstream(dir + "notes.txt") << "MZ is not enough";
    // Same size and colour as blue.ico but 32 bits per pixel: a label cannot print it, so the run
    // succeeds with a warning and stores no picture.
    std::ofstream(dir + "deep.ico", std::ios::binary)
        << fixtures::MakeIcoFile({{32, 32, 32, false, fixtures::Solid(fixtures::Palette16(9))}});
    std::ofstream(dir + "readme.ico") << "just text";
    ASSERT_NE(bitmap(red), bitmap(green));

    struct Case {
        std::string icon;
        int code;
        std::string bitmap_or_error;
        std::string warning = "";  // on stderr of a run that succeeds
    };
    const std::vector<Case> cases = {
        {"blue.ico", kExitOk, bitmap(blue)},
        {"blue.ico#0", kExitOk, bitmap(blue)},
        {"odd#name.ico", kExitOk, bitmap(blue)},  // "#" without digits is part of the name
        {"two.exe", kExitOk, bitmap(red)},        // a program: its first icon
        {"two.exe#1", kExitOk, bitmap(green)},
        {"two.exe#2", kExitFailure, "two.exe: has no icon 2"},
        {"blue.ico#1", kExitFailure, "blue.ico: has no icon 1"},
        {"notes.txt#0", kExitFailure, "notes.txt: has no icon 0"},
        {"missing.ico#0", kExitFailure, "missing.ico: cannot be read"},
        {"two.exe#12345678901", kExitUsage, "N is too large"},
        {"deep.ico", kExitOk, "", "deep.ico: the icon cannot be printed on a label"},
        {"readme.ico", kExitOk, "", "readme.ico: not an icon file"},
    };
    // Each case catalogues under its own icon text as the title, so the check below can find every
    // run's disk by that name.
    for (const Case& c : cases) {
        EXPECT_EQ(
            Run({"catalog", disk_, "--title", c.icon, "--icon", dir + c.icon, "--no-write-title"}),
            c.code)
            << c.icon << ": " << err_.str();
        if (c.code != kExitOk) {
            EXPECT_NE(err_.str().find(c.bitmap_or_error), std::string::npos) << err_.str();
        } else if (c.warning.empty()) {
            EXPECT_EQ(err_.str().find("warning"), std::string::npos) << err_.str();
        } else {
            EXPECT_NE(err_.str().find("zenolt: warning: " + dir + c.warning), std::string::npos)
                << err_.str();
        }
    }
    // The catalogue is opened directly rather than through a command, to read the stored graphic
    // field. A failed run must have stored no disk, and a warned run must have stored an empty
    // graphic.
    TDataModule1 data;
    data.SetPathParameter(home_ + "/.local/share/Brennick/data/");
    CatalogueReader catalogue = data.Read();
    for (const Case& c : cases) {
        const std::optional<DiskRow> disk = catalogue.Disk(c.icon);
        ASSERT_EQ(disk.has_value(), c.code == kExitOk) << c.icon;
        if (disk) {
            EXPECT_EQ(disk->graphic, c.bitmap_or_error) << c.icon;
        }
    }
    catalogue.Close();
}

// A stream buffer another thread may read while a command writes to it.
class SharedTextBuf : public std::streambuf {
public:
    // A copy is returned under the lock, so the polling thread never reads text_ while the command
    // thread is appending to it.
    std::string Text() {
        std::lock_guard<std::mutex> hold(mutex_);
        return text_;
    }

protected:
    // No put area is ever set, so every write from the stream reaches overflow or xsputn, and both
    // take the lock.
    int_type overflow(int_type c) override {
        std::lock_guard<std::mutex> hold(mutex_);
        if (c != traits_type::eof()) text_ += char(c);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> hold(mutex_);
        text_.append(s, size_t(n));
        return n;
    }

private:
    std::mutex mutex_;
    std::string text_;
};

// A command that finds the catalogue held says who holds it and what it does (the holder's note
// beside the lock), and waits until it is free; --no-wait fails after the usual wait, as before.
TEST_F(CommandLineEndToEndTest, BusyCatalogueIsWaitedFor) {
    ASSERT_EQ(Run({"catalog", disk_, "--title", "Backup", "--files", "all"}), kExitOk);
    const std::string data = home_ + "/.local/share/Brennick/data/";
    const std::string note =
        "zenolt catalog (process 4242) is cataloguing \"Backup 3\", 41,000 "
        "entries so far";
    std::unique_ptr<CatalogueLock> lock;
    // Takes the exclusive lock without waiting and writes the holder's note beside it. The command
    // under test reads that note back into its messages.
    const auto hold = [&] {
        ASSERT_TRUE(CatalogueLock::Acquire(data, CatalogueLock::Mode::kExclusive,
                                           std::chrono::milliseconds(0), &lock)
                        .ok());
        std::ofstream(data + "zenolt.holder") << note << "\n";
    };
    const std::string waiting = "zenolt: waiting for the catalogue: " + note;

    hold();
    env_.terminal = true;
    SharedTextBuf err_text;
    std::ostream err(&err_text);
    std::ostringstream out;
    int code = -1;
    // The command runs in its own thread because it blocks while the lock is held. The main thread
    // watches its stderr through err_text.
    std::thread reader([&] { code = RunCommandLine({"search", "Read"}, out, err, env_); });
    // Polls every 20 ms until the waiting message appears, giving up after 30 s so that a broken
    // build fails instead of hanging.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (err_text.Text().find(waiting) == std::string::npos &&
           std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On a terminal the message is drawn as a status line: a carriage return and an erase-line
    // sequence first, then the stop hint.
    EXPECT_NE(err_text.Text().find("\r\033[K" + waiting + " (Ctrl+C stops)"), std::string::npos)
        << err_text.Text();
    // After a further 300 ms with the lock still held, the command must not have returned yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(code, -1);  // still waiting
    // Releasing the lock and removing the note let the waiting search go on. join() then ensures
    // that code has its final value.
    lock.reset();
    fs::remove(data + "zenolt.holder");
    reader.join();
    EXPECT_EQ(code, kExitOk) << err_text.Text();
    EXPECT_EQ(out.str().rfind("Readme.txt\tBackup\t", 0), 0u) << out.str();
    // The status line ends erased, so later output starts on a clean line.
    EXPECT_TRUE(err_text.Text().ends_with("\r\033[K")) << err_text.Text();  // the line cleared

    // --no-wait: the failure of before, naming the holder.
    env_.terminal = false;
    // With terminal false and --no-wait, the command gives up instead of waiting, and the message
    // names the data directory and the holder's note.
    hold();
    EXPECT_EQ(Run({"search", "Read", "--no-wait"}), kExitFailure);
    EXPECT_EQ(err_.str(), "zenolt: The catalogue is in use by another Zenolt command (" + data +
                              "): " + note + "; try again when it has finished.\n");
    EXPECT_EQ(out_.str(), "");
    lock.reset();
}

// A root that cannot be read fails (exit 1, naming it) and replaces no stored disk, even with
// --yes. The command runs as an unprivileged user (root reads every directory), in a child.
TEST_F(CommandLineEndToEndTest, UnreadableRootReplacesNothing) {
    ASSERT_EQ(Run({"catalog", disk_, "--title", "T", "--files", "all"}), kExitOk) << err_.str();
    ASSERT_EQ(Run({"disks"}), kExitOk);
    const std::string listed = out_.str();
    const std::string root = home_ + "/locked";
    fs::create_directories(root + "/inside");
    // Everything under HOME is made readable and writable for all, so the child running under
    // other ids can still open the catalogue. Only the root directory is then closed off entirely.
    for (const auto& entry : fs::recursive_directory_iterator(home_))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(home_, fs::perms::all, fs::perm_options::add);
    fs::permissions(root, fs::perms::none);

    // The child's stderr comes back through this pipe, because its streams live in the child's
    // memory.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipefd[0]);
        // The group is dropped before the user, because once the user id is no longer privileged
        // the group can no longer be changed. Exit code 99 marks a drop that failed.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            _exit(99);
        std::ostringstream out, err;
        const int code = RunCommandLine(
            {"catalog", root, "--title", "T", "--yes", "--no-write-title"}, out, err, env_);
        const std::string text = err.str();
        if (::write(pipefd[1], text.data(), text.size()) < 0) _exit(98);
        _exit(code);
    }
    ::close(pipefd[1]);
    std::string err;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) err.append(buf, size_t(n));
    ::close(pipefd[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Permissions are restored before the first ASSERT that could return, so the tree is never
    // left unreadable.
    fs::permissions(root, fs::perms::all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitFailure) << err;
    // The path is shown with a trailing slash. The unchanged disk listing and the search that
    // still finds Report.doc show that the stored "T" survived --yes.
    EXPECT_NE(err.find("Cannot read the disk at " + root + "/: "), std::string::npos) << err;
    ASSERT_EQ(Run({"disks"}), kExitOk);
    EXPECT_EQ(out_.str(), listed);
    ASSERT_EQ(Run({"search", "Report"}), kExitOk);
    EXPECT_NE(out_.str().find("Report.doc"), std::string::npos) << out_.str();
}

// Commands racing for one title in separate processes store it once: the title is decided
// under the write lock, and the losers take the existing-title path (--no keeps the stored disk).
// The test holds a shared lock while they start, so every one of them looks before any writes.
TEST_F(CommandLineEndToEndTest, RacingCommandsStoreATitleOnce) {
    ASSERT_EQ(Run({"disks"}), kExitOk);
    const std::string data = home_ + "/.local/share/Brennick/data/";
    // Each round races four processes for a new title. Two rounds show that the second also works
    // against a catalogue that already holds other disks.
    for (int round = 0; round < 2; ++round) {
        const std::string title = "Race " + std::to_string(round);
        // Started before the lock is taken (a forked child would share it), they go on when
        // the pipe says it is held.
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < 4; ++i) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            // Each child blocks on one byte from the pipe, so none starts before the parent holds
            // the shared lock.
            if (child == 0) {
                ::close(go[1]);
                char c;
                if (::read(go[0], &c, 1) != 1) _exit(99);
                std::ostringstream out, err;
                _exit(
                    RunCommandLine({"catalog", disk_, "--title", title, "--no", "--no-write-title"},
                                   out, err, env_));
            }
            children.push_back(child);
        }
        ::close(go[0]);
        std::unique_ptr<CatalogueLock> lock;
        ASSERT_TRUE(CatalogueLock::Acquire(data, CatalogueLock::Mode::kShared,
                                           std::chrono::milliseconds(0), &lock)
                        .ok());
        // Four bytes, one for each child. While the shared lock is held the children can look up
        // the title but cannot write, and the 300 ms wait gives all four time to find the title
        // absent.
        ASSERT_EQ(::write(go[1], "xxxx", 4), 4);
        ::close(go[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.reset();
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // Every child exits with kExitOk. The losers see the title stored by the winner under
            // the write lock and keep it because of --no.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
        }
    }
    ASSERT_EQ(Run({"disks"}), kExitOk);
    std::string listed = out_.str();
    for (int round = 0; round < 2; ++round) {
        const std::string title = "Race " + std::to_string(round);
        size_t count = 0;
        // Counts how often the title appears in the listing; "Race 0" and "Race 1" never match
        // each other. Exactly one occurrence means only one process stored the disk.
        for (size_t at = listed.find(title); at != std::string::npos;
             at = listed.find(title, at + 1))
            ++count;
        EXPECT_EQ(count, 1u) << listed;
    }
}

TEST_F(CommandLineEndToEndTest, MissingCatalogueIsReported) {
    // The first run creates the catalogue files, so that removing Disks.dbf leaves the others in
    // place. The next command must then report the missing file and fail with kExitFailure.
    ASSERT_EQ(Run({"disks"}), kExitOk);
    fs::remove(home_ + "/.local/share/Brennick/data/Disks.dbf");
    EXPECT_EQ(Run({"disks"}), kExitFailure);
    EXPECT_NE(err_.str().find("Could not find the Database"), std::string::npos) << err_.str();
}

}  // namespace
}  // namespace zenolt
