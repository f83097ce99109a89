// The use cases shared by the window and the command line, run without Qt.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "labels/BuiltinLayouts.h"
#include "labels/LabelSheet.h"
#include "platform/Drives.h"
#include "store/Catalogue.h"
#include "usecases/CatalogueDisk.h"
#include "usecases/LabelLayouts.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory from mkdtemp under the system temp folder, removed with
// everything in it when the fixture is destroyed.
class UseCases : public ::testing::Test {
protected:
    UseCases() {
        std::string pattern = (fs::temp_directory_path() / "zenolt-usecases-XXXXXX").string();
        // mkdtemp fills the XXXXXX in place, which needs the writable buffer of data(); a
        // constructor cannot use ASSERT, so failure aborts the run.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
    }
    ~UseCases() override { fs::remove_all(dir_); }

    // Creates missing parent folders first; the default content is one byte, so each file is
    // non-empty.
    void Write(const std::string& relative, const std::string& bytes = "x") const {
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative, std::ios::binary) << bytes;
    }

    fs::path dir_;
};

TEST_F(UseCases, ListsTheBuiltinLayoutsByDisplayName) {
    // Writes the built-in layouts; the list holds one name per built-in, ordered by display name.
    labels::FillLabelsDir((dir_ / "labels").string());
    // The folder ends in a slash, the same form dirs.labels takes, because file paths are formed
    // by appending to it.
    const auto names = ListLabelLayouts((dir_ / "labels").string() + "/");
    ASSERT_EQ(names.size(), labels::BuiltinLayouts().size());
    EXPECT_EQ(names[0], "Diskette 3.5in");
    EXPECT_EQ(names[7], "Optical disc");
    EXPECT_EQ(names[9], "Zip disk");
}

// The stored label setting is an index into this list, so a subfolder or a hidden file in
// labels/ must not make the command line choose another layout than the window shows.
TEST_F(UseCases, LayoutListWalksSubfoldersAndSkipsHiddenNames) {
    Write("install/labels/b.qr2");
    Write("install/labels/A.QR2");
    Write("install/labels/.hidden.qr2");
    Write("install/labels/sub/c.qr2");
    Write("install/labels/.dot/d.qr2");
    Write("install/labels/notes.txt");
    // DeriveProgramDirs yields the labels folder inside install, ending in a slash.
    const ProgramDirs dirs = DeriveProgramDirs((dir_ / "install").string());

    const std::vector<std::string> names = ListLabelLayouts(dirs.labels);
    // The hidden file, the hidden folder and the .txt are left out, the subfolder's file is in,
    // names show the first letter upper and the rest lower, and the order ignores case.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    // Index 2 is the subfolder's file, so the display list and the file list share one order.
    EXPECT_EQ(ListLabelLayoutFiles(dirs.labels).at(2), dirs.labels + "sub/c.qr2");

    Settings settings((dir_ / "Brennick.ini").string());
    settings.WriteInteger(kDefaultsSection, LabelValueName(dkZip), 2);
    const LayoutChoice chosen = ChooseLabelLayout(std::nullopt, dirs, settings, dkZip);
    // The stored index read against the same list picks C, matching what ChooseLabelLayout
    // returns.
    EXPECT_EQ(chosen.layout_name, names[size_t(StoredLayoutIndex(settings, dkZip))]);
    EXPECT_EQ(chosen.layout_name, "C");

    settings.WriteInteger(kDefaultsSection, LabelValueName(dkZip), 3);  // off the list
    EXPECT_THROW(ChooseLabelLayout(std::nullopt, dirs, settings, dkZip), ZenoltError);
    // An explicit path overrides the setting: its folder becomes labels_dir and its file name the
    // display name.
    EXPECT_EQ(ChooseLabelLayout("/x/y/cd label.QR2", dirs, settings, dkZip).labels_dir, "/x/y/");
    EXPECT_EQ(ChooseLabelLayout("/x/y/cd label.QR2", dirs, settings, dkZip).layout_name,
              "Cd label");
}

// On this platform only "/" separates a file name from its folder: ":" and "\\" are part of the
// name, and the label list's name finds the file again.
TEST_F(UseCases, LayoutDisplayNamesCutAtTheSlashOnly) {
    // Only the text after the last slash and before the last dot remains, and only its first
    // letter is raised; with no dot the whole name is used.
    const std::pair<const char*, const char*> cases[] = {
        {"/l/zip label.qr2", "Zip label"}, {"/l/CD: big.qr2", "Cd: big"},
        {"/l/a\\b.QR2", "A\\b"},           {"/l/x:y\\z.v2.qr2", "X:y\\z.v2"},
        {"no folder.qr2", "No folder"},    {"/l/sub/noext", "Noext"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(LayoutDisplayName(path), name) << path;

    Write("labels/CD: big.qr2");
    Write("labels/a\\b.qr2");
    const std::string labels = (dir_ / "labels").string() + "/";
    const std::vector<std::string> names = ListLabelLayouts(labels);
    EXPECT_EQ(names, (std::vector<std::string>{"A\\b", "Cd: big"}));
    for (const std::string& listed : names) {
        // Each listed name maps back to an existing file through LayoutPathFor.
        EXPECT_TRUE(fs::exists(labels::LayoutPathFor(labels, listed))) << listed;
    }
}

// Catalogue-or-update through one catalogue: a new title is catalogued, the last one catalogued
// only gets its description stored, a stored title asks first and is kept on No.
TEST_F(UseCases, CataloguesAsksKeepsAndUpdates) {
    // The disk holds one file at its root and one in a subfolder.
    Write("disk/README.TXT", "hello");
    Write("disk/Docs/Report.doc", "1234567");
    const std::string data_dir = (dir_ / "data").string() + "/";
    fs::create_directories(data_dir);
    // The data folder gets empty tables before the data module points at it.
    ThrowIfError(TDataModule1::CreateEmptyTables(data_dir));
    TDataModule1 data;
    data.SetPathParameter(data_dir);

    // Any message or confirmation through MessageService fails the test, so questions have to come
    // through the callback given to CatalogueServices.
    struct NoMessages : MessageService {
        void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
            ADD_FAILURE() << text;
        }
        bool Confirm(const std::string&, const std::string&) override {
            ADD_FAILURE() << "the question goes to the callback";
            return false;
        }
    } messages;
    FakeDriveService drives;
    std::vector<std::string> questions;
    bool overwrite = false;
    // The callback logs each question as caption and text and answers with overwrite.
    CatalogueServices services{messages,
                               [&](const std::string& caption, const std::string& question) {
                                   questions.push_back(caption + ": " + question);
                                   return overwrite;
                               },
                               drives,
                               DefaultClock(),
                               {}};

    CatalogueInput input;
    input.root = (dir_ / "disk").string() + "/";
    input.title = "Holiday";
    input.comment = "first";
    input.files_to_cat = FilesToCatalog::kFilesAndSubdirectories;
    std::string last;
    // last receives the title of the disk just catalogued.
    CatalogueReport report = CatalogueOrUpdate(data, input, services, &last);
    EXPECT_EQ(report.outcome, CatalogueOutcome::kCatalogued);
    EXPECT_EQ(report.entries, 4u);  // the root, README.TXT, Docs, Report.doc
    EXPECT_EQ(last, "Holiday");
    EXPECT_TRUE(questions.empty());

    input.comment = "Disk Comments";  // the placeholder is stored empty
    input.memo = "kept";
    // The same title as last: only the description is stored, with no question.
    EXPECT_EQ(CatalogueOrUpdate(data, input, services, &last).outcome,
              CatalogueOutcome::kDescriptionUpdated);
    {
        CatalogueReader catalogue = data.Read();
        const std::optional<DiskRow> disk = catalogue.Disk("Holiday");
        ASSERT_TRUE(disk);
        EXPECT_EQ(disk->comment, "");
        EXPECT_EQ(disk->memo, "kept");
        // The reader is closed inside its own block before the next catalogue call.
        catalogue.Close();
    }
    EXPECT_TRUE(questions.empty());

    last = "Other";
    // Another title in last makes the stored one ask first; overwrite false keeps it and leaves
    // last alone.
    EXPECT_EQ(CatalogueOrUpdate(data, input, services, &last).outcome, CatalogueOutcome::kKept);
    EXPECT_EQ(last, "Other") << "a kept disk is asked about again";
    overwrite = true;
    // Answered yes, the disk is catalogued again over the stored one: still one disk, and two
    // questions asked in all.
    EXPECT_EQ(CatalogueOrUpdate(data, input, services, &last).outcome,
              CatalogueOutcome::kCatalogued);
    EXPECT_EQ(last, "Holiday");
    EXPECT_EQ(questions, (std::vector<std::string>(2, "Confirm: Disk Title Exists, Overwrite?")));
    EXPECT_EQ(data.DiskCount(), 1u);
}

}  // namespace
}  // namespace zenolt
