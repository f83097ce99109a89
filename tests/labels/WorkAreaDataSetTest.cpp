// The catalogue's work areas as report data sets, over a real catalogue in a temporary directory.

#include <gtest/gtest.h>

#include <filesystem>

#include "labels/WorkAreaDataSet.h"
#include "store/Catalogue.h"

namespace zenolt::labels {
namespace {

TEST(WorkAreaDataSet, SelectedDiskAndItsFiles) {
    const auto dir = std::filesystem::temp_directory_path() / "zenolt-labels-catalogue";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(dir.string() + "/").ok());
    TDataModule1 module;
    module.SetPathParameter(dir.string() + "/");
    module.OpenCatalogue();
    module.AddDiskRecord("Photos", "Shelf A", "Summer", 1024, {2026, 8, 14}, {2026, 8, 15}, "memo",
                         2);
    module.AddDiskRecord("Other", "", "", -1, {2026, 1, 1}, {2026, 1, 1}, "", 0);
    for (const char* name : {"A.TXT", "B.TXT"}) {
        FileRecord f;
        f.diskname = "Photos";
        f.filename = name;
        module.AddFileRecord(f);
    }
    FileRecord other;
    other.diskname = "Other";
    other.filename = "C.TXT";
    module.AddFileRecord(other);
    module.CloseCatalogue();

    module.SelectDisk("Photos");
    WorkAreaDataSet disks(module.DiskArea);
    WorkAreaDataSet files(module.FileArea);
    EXPECT_EQ(disks.Name(), "Disks");
    disks.First();
    ASSERT_FALSE(disks.Eof());
    struct Case {
        const char* field;
        const char* text;
    } cases[] = {{"DISKNAME", "Photos"},       {"diskname", "Photos"},
                 {"BOXNAME", "Shelf A"},       {"FREESPACE", "1024"},
                 {"UPDATEDATE", "2026-08-15"}, {"DISKTYPE", "2"},
                 {"DISKMEMO", "memo"},         {"NOSUCH", ""}};
    for (const Case& c : cases) EXPECT_EQ(disks.Text(c.field), c.text) << c.field;
    EXPECT_FALSE(disks.HasField("NOSUCH"));
    disks.Next();
    EXPECT_TRUE(disks.Eof());
    std::vector<std::string> names;
    for (files.First(); !files.Eof(); files.Next()) names.push_back(files.Text("FILENAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
    module.ClearSelection();
    files.First();
    EXPECT_TRUE(files.Eof());  // a closed catalogue reads as empty
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zenolt::labels
