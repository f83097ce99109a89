// The program's start before its windows: what it tells the user when the settings file cannot
// be read or the install directory cannot be filled.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "app/BuiltinDefaults.h"
#include "app/Program.h"
#include "tests/catalog/RecordingMessages.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

class ProgramStart : public ::testing::Test {
protected:
    ProgramStart() {
        std::string pattern = (fs::temp_directory_path() / "zenolt-start-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        RegisterBuiltinDefaults();
    }
    ~ProgramStart() override { fs::remove_all(dir_); }

    bool Start(const std::string& install) {
        ProgramOptions options;
        options.install_dir = install;
        settings_.reset();
        return PrepareStart(options, SettingsPath(), messages_, &settings_, &dirs_);
    }
    std::string SettingsPath() const { return dir_ + "/Brennick.ini"; }

    std::string dir_;
    RecordingMessages messages_;
    std::optional<Settings> settings_;
    ProgramDirs dirs_;
};

TEST_F(ProgramStart, FillsTheInstallDirectoryQuietly) {
    ASSERT_TRUE(Start(dir_ + "/install"));
    EXPECT_TRUE(messages_.shown.empty());
    ASSERT_TRUE(settings_.has_value());
    EXPECT_EQ(dirs_.labels, dir_ + "/install/labels/");
    for (const char* folder : {"labels", "icons", "data"}) {
        EXPECT_TRUE(fs::is_directory(dir_ + "/install/" + folder)) << folder;
    }
    EXPECT_FALSE(fs::is_empty(dir_ + "/install/labels"));
}

// Without its settings the program cannot know its install directory: it says so and stops.
TEST_F(ProgramStart, UnreadableSettingsFileIsShownAndStopsTheStart) {
    fs::create_directories(SettingsPath());  // a directory where the file should be
    EXPECT_FALSE(Start(dir_ + "/install"));
    ASSERT_EQ(messages_.shown.size(), 1u);
    EXPECT_EQ(messages_.kinds[0], MessageKind::kError);
    EXPECT_NE(messages_.shown[0].find(SettingsPath()), std::string::npos) << messages_.shown[0];
    EXPECT_NE(messages_.shown[0].find("Is a directory"), std::string::npos) << messages_.shown[0];
    EXPECT_FALSE(fs::exists(dir_ + "/install"));
}

// A folder that cannot be made is named with the reason; the program starts anyway and the
// folder shows up as empty lists or as the catalogue's own error.
TEST_F(ProgramStart, FoldersThatCannotBeMadeAreShownAndTheStartGoesOn) {
    std::ofstream(dir_ + "/file") << "not a folder";
    const std::string install = dir_ + "/file/Brennick";
    EXPECT_TRUE(Start(install));
    ASSERT_EQ(messages_.shown.size(), 1u);
    const std::string& text = messages_.shown[0];
    for (const char* folder : {"/labels", "/icons", "/data"}) {
        EXPECT_NE(text.find(install + folder), std::string::npos) << text;
    }
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
    EXPECT_TRUE(settings_.has_value());
    EXPECT_EQ(dirs_.data, install + "/data/");
}

}  // namespace
}  // namespace zenolt
