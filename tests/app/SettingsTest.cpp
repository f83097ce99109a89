/*
 * Checks the INI-backed settings store and the helpers built on it: typed reads with defaults,
 * writes, flushing into the file as it stands on disk, reloading, and deriving shell options,
 * program directories and scan flags. Each fixture test works on a file under a fresh temporary
 * directory, written and read back with WriteIni and ReadIni so that exact bytes can be compared.
 * A Settings object holds writes until Flush or its destruction, and its reads see those pending
 * writes.
 */
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/SettingsDirs.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        dir_ = temp_.path();
        // The file sits in a config subdirectory that WriteIni creates on demand, so tests that
        // never call it start with neither the directory nor the file.
        path_ = dir_ + "/config/Brennick.ini";
    }
    void WriteIni(const std::string& text) {
        fs::create_directories(dir_ + "/config");
        std::ofstream(path_) << text;
    }
    std::string ReadIni() {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    test_support::TempDir temp_;
    std::string dir_, path_;
};

TEST_F(SettingsTest, FirstRunGivesTheDefaults) {
    // With no file, the install directory is derived from XDG_DATA_HOME, which is unset again at
    // the end so that later tests see the usual environment.
    setenv("XDG_DATA_HOME", (dir_ + "/share").c_str(), 1);
    Settings settings(path_);
    const ShellOptions options = ReadShellOptions(settings);
    EXPECT_FALSE(options.auto_hide);
    EXPECT_TRUE(options.catalog_arch);
    EXPECT_EQ(options.files_to_cat, FilesToCatalog::kAutomatic);
    EXPECT_FALSE(options.write_label);
    EXPECT_EQ(ReadProgramDirs(settings).install, dir_ + "/share/Brennick");
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "ZipLabel", 9), 9);
    EXPECT_TRUE(settings.Flush().ok());
    EXPECT_FALSE(fs::exists(path_));  // nothing written, nothing created
    unsetenv("XDG_DATA_HOME");
}

TEST_F(SettingsTest, IntegerReadingRules) {
    struct Case {
        const char* text;
        int value;  // read with default 42
    };
    // The value 42 marks a refused text. Hex needs digits after 0x and must fit 32 bits, then
    // wraps into int, so 0xFFFFFFFF gives -1 while 0x123456789 is refused. Decimal must fit int,
    // so 2147483648 is refused. Trailing text or an inner blank refuses the whole value.
    const Case cases[] = {
        {"7", 7},
        {"-1", -1},
        {"+3", 3},
        {"0x2", 2},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x", 42},
        {"0x1G", 42},
        {"0x123456789", 42},
        {"two", 42},
        {"", 42},
        {"12abc", 42},
        {" 5 ", 5},  // blanks around a value are not part of it
        {"5 5", 42},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 42},
        {"00x5", 42},
    };
    std::string ini = "[Radio]\n";
    for (size_t i = 0; i < std::size(cases); ++i) {
        ini += "V" + std::to_string(i) + "=" + cases[i].text + "\n";
    }
    WriteIni(ini);
    Settings settings(path_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(settings.ReadInteger(kRadioSection, "V" + std::to_string(i), 42), cases[i].value)
            << '"' << cases[i].text << '"';
    }
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "V0", 42), 42);  // other section
}

TEST_F(SettingsTest, FilesToCatIsClampedAndOptionsRoundTrip) {
    struct Case {
        const char* stored;
        int files_to_cat;
    };
    // FilesToCat is clamped to -1..2, so 7 reads as 2 and -5 as -1, and hex is accepted; a stored
    // AutoHide of 2 still reads as true.
    const Case cases[] = {{"0x2", 2}, {"7", 2}, {"-5", -1}, {"two", 0}, {"1", 1}, {"-1", -1}};
    for (const Case& c : cases) {
        WriteIni(std::string("[Radio]\nFilesToCat=") + c.stored + "\nAutoHide=2\n");
        Settings settings(path_);
        const ShellOptions options = ReadShellOptions(settings);
        EXPECT_EQ(int(options.files_to_cat), c.files_to_cat) << c.stored;
        EXPECT_TRUE(options.auto_hide);
    }
    {
        Settings settings(path_);
        // Writing back the options just read rewrites the file from the last case. Bools are
        // stored as 1 or 0, the default box -1 goes to [Defaults], and each section ends with a
        // blank line.
        WriteShellOptions(settings, ReadShellOptions(settings), -1);
        ASSERT_TRUE(settings.Flush().ok());
    }
    EXPECT_EQ(ReadIni(),
              "[Radio]\nFilesToCat=-1\nAutoHide=1\nCatalogArch=1\nWriteLabel=0\n\n"
              "[Defaults]\nDefaultBox=-1\n\n");
}

TEST_F(SettingsTest, StringsKeepTheirTextAndUnknownValuesSurvive) {
    // Lines may end in CRLF, and comments may come before the first section. A value keeps any
    // further equals signs, and a section this code never names is still readable.
    WriteIni(
        "; a comment\n[Defaults]\r\nInstall=/opt/Brennick/\r\nOther = kept = too\n"
        "[Elsewhere]\nX=1\n");
    {
        Settings settings(path_);
        EXPECT_EQ(settings.ReadString(kDefaultsSection, kInstallValue, "d"), "/opt/Brennick/");
        EXPECT_EQ(settings.ReadString(kDefaultsSection, "Other", "d"), "kept = too");
        EXPECT_TRUE(settings.ValueExists("Elsewhere", "X"));
        settings.WriteBool(kRadioSection, kWriteLabelValue, true);
        // A newline inside a written value comes back as a blank, as the read below shows, so the
        // value stays on one line.
        settings.WriteString(kDefaultsSection, "Multi", "a\nb");
    }  // flushed on destruction
    Settings again(path_);
    EXPECT_EQ(again.ReadString("Elsewhere", "X", ""), "1");
    EXPECT_EQ(again.ReadString(kDefaultsSection, "Multi", ""), "a b");
    EXPECT_TRUE(again.ReadBool(kRadioSection, kWriteLabelValue, false));
    // An install value ending in a separator gives doubled separators.
    const ProgramDirs dirs = ReadProgramDirs(again);
    EXPECT_EQ(dirs.labels, "/opt/Brennick//labels/");
    EXPECT_EQ(dirs.data, "/opt/Brennick//data/");
    EXPECT_EQ(dirs.icons, "/opt/Brennick//icons/");
}

// People edit the file by hand: blanks around the name and the value are not part of them.
TEST_F(SettingsTest, BlanksAroundTheEqualsSignAreTrimmed) {
    // Tabs are trimmed as well as spaces, so "\t3 \r" reads as 3; FilesToCat=2 maps to
    // kSubdirectoriesOnly, and "CatalogArch =0" to false.
    WriteIni(
        "[Defaults]\nInstall = /x\n\tZipLabel\t=\t3 \r\n[Radio]\nAutoHide = 1\n"
        "FilesToCat= 2\nCatalogArch =0\n");
    Settings settings(path_);
    EXPECT_EQ(ReadProgramDirs(settings).install, "/x");
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "ZipLabel", 9), 3);
    const ShellOptions options = ReadShellOptions(settings);
    EXPECT_TRUE(options.auto_hide);
    EXPECT_EQ(options.files_to_cat, FilesToCatalog::kSubdirectoriesOnly);
    EXPECT_FALSE(options.catalog_arch);
}

// A save writes only the values it names: whatever else the file holds when it is saved (lines
// added by hand while the program ran, comments, other sections, duplicates) stays as it is.
TEST_F(SettingsTest, SaveMergesIntoTheFileAsItIsNow) {
    WriteIni("[Radio]\nAutoHide=0\n");
    // The file is read here, before the hand edit below, so the later flush must merge into the
    // newer text rather than write the old contents back.
    Settings settings(path_);
    EXPECT_FALSE(settings.ValueExists(kDefaultsSection, kInstallValue));
    // Edited by hand after the program read it.
    WriteIni(
        "; kept comment\n[Radio]\r\nAutoHide = 0\r\n# note\r\nCustom=x\r\n\r\n"
        "[Defaults]\r\nInstall=/opt/z\r\nFloppyLabel=2\r\n\r\n[Other]\r\nAutoHide=7\r\n");
    // AutoHide already stands in [Radio] and is rewritten in place without its blanks. The other
    // values are appended at the end of their section, before its blank line, with CRLF like their
    // neighbours, and [Other] keeps its own AutoHide.
    WriteShellOptions(settings,
                      ShellOptions{true, false, FilesToCatalog::kFilesAndSubdirectories, true}, 3);
    EXPECT_TRUE(settings.ReadBool(kRadioSection, kAutoHideValue, false)) << "pending writes read";
    ASSERT_TRUE(settings.Flush().ok());
    EXPECT_EQ(ReadIni(),
              "; kept comment\n[Radio]\r\nAutoHide=1\r\n# note\r\nCustom=x\r\n"
              "CatalogArch=0\r\nWriteLabel=1\r\nFilesToCat=1\r\n\r\n"
              "[Defaults]\r\nInstall=/opt/z\r\nFloppyLabel=2\r\nDefaultBox=3\r\n\r\n"
              "[Other]\r\nAutoHide=7\r\n");
    // After the save the store holds the file as written, hand-made values included.
    EXPECT_EQ(settings.ReadString(kDefaultsSection, kInstallValue, ""), "/opt/z");
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "FloppyLabel", 0), 2);

    // A value written twice, or standing twice in the file, ends with one value everywhere;
    // a file without a final line break gains one.
    WriteIni("[Defaults]\nZipLabel=1\nZipLabel=2\n[Defaults]\nZipLabel=3");
    settings.WriteInteger(kDefaultsSection, "ZipLabel", 4);
    settings.WriteInteger(kDefaultsSection, "ZipLabel", 5);
    ASSERT_TRUE(settings.Flush().ok());
    // Every ZipLabel line, in both copies of the section, takes the last value written, and no
    // .new file is left beside the settings file.
    EXPECT_EQ(ReadIni(), "[Defaults]\nZipLabel=5\nZipLabel=5\n[Defaults]\nZipLabel=5\n");
    EXPECT_FALSE(fs::exists(path_ + ".new"));
}

// What a selection reads is the file as it is then, not as it was at start-up.
TEST_F(SettingsTest, ReloadReadsTheFileAgainAndKeepsPendingWrites) {
    WriteIni("[Defaults]\nZipLabel=1\n");
    Settings settings(path_);
    settings.WriteInteger(kRadioSection, kFilesToCatValue, 2);
    WriteIni("[Defaults]\nZipLabel=4\n");
    // Without Reload, the store keeps what the constructor read, so the hand edit is not seen yet.
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "ZipLabel", 9), 1);
    settings.Reload();
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "ZipLabel", 9), 4);
    // Reload keeps the pending write of FilesToCat over the reloaded text.
    EXPECT_EQ(settings.ReadInteger(kRadioSection, kFilesToCatValue, 0), 2);
    fs::remove(path_);
    settings.Reload();
    EXPECT_EQ(settings.ReadInteger(kDefaultsSection, "ZipLabel", 9), 9)
        << "a removed file is empty";
    fs::create_directories(path_);  // a directory where the file should be
    // A path that is a directory makes Reload throw instead of reading it as empty.
    EXPECT_THROW(settings.Reload(), ZenoltError);
}

TEST_F(SettingsTest, WriteFailureNamesTheValue) {
    fs::create_directories(path_);  // a directory where the file should be
    EXPECT_THROW(Settings{path_}, ZenoltError);
    // The constructor throws nothing here, because the path does not exist yet. The regular file
    // made next stands where a parent directory is needed, so Flush cannot create the file.
    Settings settings(dir_ + "/file-not-dir/x/Brennick.ini");
    std::ofstream(dir_ + "/file-not-dir") << "";
    settings.WriteBool(kRadioSection, kAutoHideValue, true);
    settings.WriteInteger(kRadioSection, kFilesToCatValue, 1);
    const Status status = settings.Flush();
    EXPECT_FALSE(status.ok());
    // The message names the first value written, AutoHide, not the later FilesToCat.
    EXPECT_EQ(status.message(), "Failed to set data for 'AutoHide'");
}

TEST(ScanFlagsTest, WalkingModeAndTitleWriting) {
    struct Case {
        int files_to_cat;
        DriveKind kind;
        bool subdirs_only;
    };
    // The result depends on both the setting and the drive kind. With 0, a floppy is walked fully,
    // while Zip and CD-ROM take subdirectories only; 1 gives false and 2 or -1 give true for the
    // kinds shown.
    const Case cases[] = {
        {0, dkFloppy, false}, {0, dkZip, true},    {0, dkCDRom, true}, {1, dkFloppy, false},
        {1, dkCDRom, false},  {2, dkFloppy, true}, {2, dkZip, true},   {-1, dkFloppy, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubdirectoriesOnly(FilesToCatalog(c.files_to_cat), c.kind), c.subdirs_only)
            << c.files_to_cat << "/" << c.kind;
    }
    // A title is written only when asked, and not to a CD-ROM even then.
    EXPECT_TRUE(ShouldWriteTitle(true, dkFloppy));
    EXPECT_TRUE(ShouldWriteTitle(true, dkZip));
    EXPECT_FALSE(ShouldWriteTitle(true, dkCDRom));
    EXPECT_FALSE(ShouldWriteTitle(false, dkZip));
    EXPECT_STREQ(LabelValueName(dkCDRom), "CDRomLabel");
    EXPECT_EQ(LabelDefaultAtSelection(dkZip), 9);
    EXPECT_EQ(LabelDefaultAfterPrint(dkZip), 10);
}

TEST_F(SettingsTest, FillInstallDirCreatesOnlyWhatIsMissing) {
    const std::string install = dir_ + "/Brennick";
    const std::vector<DefaultFile> files = {
        {"labels/Floppy.qr2", "layout"},    {"icons/Disk.ico", "icon"},
        {"labels/sub/Deep.qr2", "deep"},    {"../escape.txt", "no"},
        {"labels/../../escape2.txt", "no"},
    };
    std::vector<std::string> table_dirs;
    // The fake creator records each data directory it is given and writes a table file there, so
    // the test can count its calls.
    const TableCreator create = [&](const std::string& data) {
        table_dirs.push_back(data);
        std::ofstream(data + "Files.dbf") << "t";
        return Status::Ok();
    };
    fs::create_directories(install + "/icons");
    std::ofstream(install + "/icons/Mine.ico") << "mine";
    ASSERT_TRUE(FillInstallDir(install, files, create).ok());
    EXPECT_TRUE(fs::exists(install + "/labels/Floppy.qr2"));
    EXPECT_TRUE(fs::exists(install + "/labels/sub/Deep.qr2"));
    // Files go only into subdirectories that did not exist yet; icons/ was made beforehand, so
    // Disk.ico is skipped and Mine.ico is left untouched.
    EXPECT_FALSE(fs::exists(install + "/icons/Disk.ico"));  // icons/ existed: left alone
    EXPECT_FALSE(fs::exists(dir_ + "/escape.txt"));
    EXPECT_FALSE(fs::exists(dir_ + "/escape2.txt"));
    // The table creator gets the data directory, with a trailing slash, exactly once.
    EXPECT_EQ(table_dirs, std::vector<std::string>{install + "/data/"});
    // A second start changes nothing, even after a file was edited.
    std::ofstream(install + "/labels/Floppy.qr2") << "edited";
    // Removing the table file does not bring the creator back on the second run, and the edited
    // label file is not overwritten.
    fs::remove(install + "/data/Files.dbf");
    ASSERT_TRUE(FillInstallDir(install, files, create).ok());
    std::ifstream in(install + "/labels/Floppy.qr2");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "edited");
    EXPECT_EQ(table_dirs.size(), 1u);
    // A failure to create the tables is passed on.
    const std::string other = dir_ + "/Other";
    EXPECT_FALSE(FillInstallDir(other, {}, [](const std::string&) {
                     return Status::IoError("disk full");
                 }).ok());
}

}  // namespace
}  // namespace zenolt
