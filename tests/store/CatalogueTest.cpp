#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "StoreTestUtil.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

using testing_store::TempDir;

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = dir_.path() + "/data/";
        std::filesystem::create_directories(data_);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data_).ok());
        dm_.SetPathParameter(data_);
    }
    void AddDisk(const std::string& title, int files, const std::string& box = "Box") {
        dm_.OpenCatalogue();
        dm_.AddDiskRecord(title, box, "comment", 1000, {2024, 5, 6}, {2024, 5, 7}, "memo", 2);
        for (int i = 1; i <= files; ++i) {
            FileRecord r;
            r.diskname = title;
            r.filename = "File" + std::to_string(i) + ".txt";
            r.size = i;
            r.treeposition = i;
            r.attr = 32;
            dm_.AddFileRecord(r);
        }
        dm_.CloseCatalogue();
    }
    std::vector<std::string> SelectedFiles() {
        std::vector<std::string> names;
        TWorkArea& a = dm_.FileArea;
        EXPECT_TRUE(a.GoTop().ok());
        while (!a.Eof()) {
            names.push_back(a.GetString("FILENAME"));
            EXPECT_TRUE(a.Skip().ok());
        }
        return names;
    }

    TempDir dir_;
    std::string data_;
    TDataModule1 dm_;
};

TEST_F(CatalogueTest, StoresDisksAndFilesWithEveryField) {
    std::string bitmap(630, '\0');
    for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = char(255 - i % 256);
    dm_.OpenCatalogue();
    dm_.AddDiskRecord("Photos", "Shelf", "holiday", -1, {2024, 1, 2}, {2024, 3, 4}, "a memo", 1);
    FileRecord r{"Photos",
                 5000000000,
                 {2023, 12, 31},
                 "jpg",
                 "Shelf",
                 7,
                 "\\DCIM\\",
                 "Archived within a.zip x",
                 3,
                 "Img.jpg",
                 33};
    dm_.AddFileRecord(r);
    dm_.CloseCatalogue();
    ASSERT_TRUE(dm_.UpdateDiskDescription("Photos", "new comment", "Attic", "new memo", bitmap));
    EXPECT_FALSE(dm_.UpdateDiskDescription("Nothing", "c", "b", "m", std::nullopt));

    dm_.SelectDisk("Photos");
    TWorkArea& d = dm_.DiskArea;
    ASSERT_FALSE(d.Eof());
    EXPECT_EQ(d.GetString("DISKNAME"), "Photos");
    EXPECT_EQ(d.GetString("BOXNAME"), "Attic");
    EXPECT_EQ(d.GetString("DISKCOMMEN"), "new comment");
    EXPECT_EQ(d.GetInt64("FREESPACE"), -1);
    EXPECT_EQ(d.GetDate("ENTRYDATE"), (DbfDate{2024, 1, 2}));
    EXPECT_EQ(d.GetDate("UPDATEDATE"), (DbfDate{2024, 3, 4}));
    EXPECT_EQ(d.GetMemo("DISKMEMO"), "new memo");
    EXPECT_EQ(d.GetMemo("DISKGRAPHI"), bitmap);
    EXPECT_EQ(d.GetInt("DISKTYPE"), 1);
    EXPECT_FALSE(d.GetLogical("MARKED"));
    TWorkArea& f = dm_.FileArea;
    ASSERT_FALSE(f.Eof());
    EXPECT_EQ(f.GetInt64("SIZE"), 5000000000);
    EXPECT_EQ(f.GetDate("DATETIME"), (DbfDate{2023, 12, 31}));
    EXPECT_EQ(f.GetString("TYPE"), "jpg");
    EXPECT_EQ(f.GetString("BOXNAME"), "Shelf");
    EXPECT_EQ(f.GetInt64("TREEPOSITI"), 7);
    EXPECT_EQ(f.GetString("SUBDIRECTO"), "\\DCIM\\");
    EXPECT_EQ(f.GetString("COMMENTS"), "Archived within a.zip x");
    EXPECT_EQ(f.GetInt("INDENTLEVE"), 3);
    EXPECT_EQ(f.GetString("FILENAME"), "Img.jpg");
    EXPECT_EQ(f.GetInt("ATTR"), 33);
    EXPECT_TRUE(f.IsBlank("RECNUM"));
    dm_.ClearSelection();
    EXPECT_FALSE(dm_.IsOpen());
}

TEST_F(CatalogueTest, SelectionCountsAndDeletion) {
    AddDisk("Disk1", 3);
    AddDisk("Disk10", 2);
    AddDisk("Disk2", 4);
    dm_.SelectDisk("Disk1");
    EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"File1.txt", "File2.txt", "File3.txt"}));
    EXPECT_EQ(dm_.DiskCount(), 3u);  // counts ignore the selection
    EXPECT_EQ(dm_.FileCount(), 9u);
    dm_.ClearSelection();

    // A file marked in the search window no longer shows in its disk's selection.
    dm_.OpenCatalogue();
    dm_.FindFilesByName("File2");
    ASSERT_EQ(dm_.FileArea.GetString("DISKNAME"), "Disk1");
    ASSERT_TRUE(dm_.FileArea.Delete().ok());
    dm_.CloseCatalogue();
    dm_.SelectDisk("Disk1");
    EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"File1.txt", "File3.txt"}));
    EXPECT_EQ(dm_.FileCount(), 9u);
    dm_.ClearSelection();

    dm_.DeleteDisk("Disk1");
    EXPECT_FALSE(dm_.IsOpen());
    EXPECT_EQ(dm_.DiskCount(), 2u);
    EXPECT_EQ(dm_.FileCount(), 6u);
    dm_.SelectDisk("Disk10");
    EXPECT_EQ(SelectedFiles().size(), 2u);
    ASSERT_TRUE(dm_.FileArea.CheckIndex().ok());
    ASSERT_TRUE(dm_.DiskArea.CheckIndex().ok());
    dm_.ClearSelection();

    dm_.DeleteDisk("Nothing");  // no records: both tables unchanged
    EXPECT_EQ(dm_.DiskCount(), 2u);
    EXPECT_EQ(dm_.FileCount(), 6u);
}

TEST_F(CatalogueTest, TitlesAreComparedAsStored) {
    const std::string title25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string longer = title25 + "Z and more";
    AddDisk(title25, 1);
    AddDisk(longer + "!", 2);  // cut to the same 25 bytes: the same disk
    AddDisk("Quote \"x\" disk", 1);
    AddDisk("Blank end  ", 1);
    dm_.OpenCatalogue();
    EXPECT_TRUE(dm_.FindDisk(title25));
    EXPECT_EQ(dm_.DiskArea.GetString("DISKNAME"), title25);
    EXPECT_TRUE(dm_.FindDisk(longer));
    EXPECT_TRUE(dm_.FindDisk("Blank end"));
    EXPECT_TRUE(dm_.FindDisk("Quote \"x\" disk"));
    EXPECT_FALSE(dm_.FindDisk("Quote"));
    EXPECT_FALSE(dm_.FindDisk("ABCDEFGHIJKLMNOPQRSTUVWX"));
    dm_.CloseCatalogue();
    dm_.SelectDisk(longer);
    EXPECT_EQ(SelectedFiles().size(), 3u);
    dm_.ClearSelection();
    dm_.SelectDisk("Quote \"x\" disk");
    EXPECT_EQ(SelectedFiles().size(), 1u);
    dm_.ClearSelection();
    dm_.SelectDisk("Quote \"x");
    EXPECT_EQ(SelectedFiles().size(), 0u);
    dm_.ClearSelection();
}

TEST_F(CatalogueTest, NameSearchIsCaseSensitivePrefixAndHidesMarkedRecords) {
    dm_.OpenCatalogue();
    dm_.AddDiskRecord("D", "", "", 0, {}, {}, "", 0);
    for (const char* name : {"Readme.txt", "Read", "Zread", "Readable"}) {
        FileRecord r;
        r.diskname = "D";
        r.filename = name;
        dm_.AddFileRecord(r);
    }
    dm_.FindFilesByName("Read");
    EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"Read", "Readable", "Readme.txt"}));
    ASSERT_TRUE(dm_.FileArea.GoTop().ok());
    ASSERT_TRUE(dm_.FileArea.Delete().ok());
    EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"Readable", "Readme.txt"}));
    dm_.FindFilesByName("read");
    EXPECT_TRUE(SelectedFiles().empty());
    dm_.ClearFileSearch();
    EXPECT_EQ(dm_.FileArea.TagName(), "DISKNAME");
    EXPECT_EQ(SelectedFiles().size(), 4u);
    dm_.CloseCatalogue();
}

TEST_F(CatalogueTest, ReaderRepairsWhatAWriterLeftBehind) {
    AddDisk("Kept", 3);
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"unclean close", [&] { testing_store::WriteFile(data_ + "Files.dirty", ""); }},
        {"index removed", [&] { std::filesystem::remove(data_ + "Files.cdx"); }},
        {"index of another table",
         [&] {
             std::filesystem::copy_file(data_ + "Boxes.cdx", data_ + "Files.cdx",
                                        std::filesystem::copy_options::overwrite_existing);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        dm_.SelectDisk("Kept", CatalogueAccess::kRead);
        EXPECT_EQ(SelectedFiles(),
                  (std::vector<std::string>{"File1.txt", "File2.txt", "File3.txt"}));
        dm_.ClearSelection();
        EXPECT_FALSE(std::filesystem::exists(data_ + "Files.dirty"));
        EXPECT_TRUE(std::filesystem::exists(data_ + "Files.cdx"));
    }
}

TEST_F(CatalogueTest, BoxesAreListedInOrderAndManaged) {
    dm_.AddBox("Shelf");
    dm_.AddBox("Attic");
    dm_.AddBox("Shelf");
    EXPECT_EQ(dm_.ListBoxes(), (std::vector<std::string>{"Attic", "Shelf"}));
    EXPECT_TRUE(dm_.RemoveBox("Shelf"));
    EXPECT_FALSE(dm_.RemoveBox("Cellar"));
    EXPECT_EQ(dm_.ListBoxes(), (std::vector<std::string>{"Attic"}));
    AddDisk("B", 0);
    AddDisk("A", 0);
    auto disks = dm_.ListDisks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].diskname, "A");
    EXPECT_EQ(disks[1].freespace, 1000);
}

TEST_F(CatalogueTest, MissingTableRunsTheRecoveryLoop) {
    TempDir other;
    dm_.SetPathParameter(other.path() + "/nowhere/");
    try {
        dm_.OpenCatalogue();
        FAIL() << "opened a missing catalogue";
    } catch (const ZenoltError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not find the Database\n\rPlease Help");
        EXPECT_EQ(e.kind(), Status::Kind::kNotFound);
    }
    EXPECT_FALSE(std::filesystem::exists(other.path() + "/nowhere"));  // nothing created
    int rounds = 0;
    dm_.SetRecoveryCallback([&](std::string* chosen) {
        ++rounds;
        if (rounds == 2) *chosen = data_ + "Files.dbf";  // the first round is cancelled
        return true;
    });
    dm_.OpenCatalogue();
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(dm_.IsOpen());
    EXPECT_EQ(dm_.DataDir(), data_);
    dm_.CloseCatalogue();
    // The user may give up.
    dm_.SetPathParameter(other.path());
    dm_.SetRecoveryCallback([](std::string*) { return false; });
    EXPECT_THROW(dm_.OpenCatalogue(), ZenoltError);
}

TEST_F(CatalogueTest, LockedOrDamagedCatalogueIsItsOwnError) {
    bool asked = false;
    dm_.SetRecoveryCallback([&](std::string*) { return asked = true, false; });
    dm_.SetLockWait(std::chrono::milliseconds(200));
    {
        std::unique_ptr<CatalogueLock> other;
        ASSERT_TRUE(CatalogueLock::Acquire(data_, CatalogueLock::Mode::kExclusive,
                                           std::chrono::milliseconds(0), &other)
                        .ok());
        try {
            dm_.OpenCatalogue(CatalogueAccess::kRead);
            FAIL();
        } catch (const ZenoltError& e) {
            EXPECT_EQ(e.kind(), Status::Kind::kBusy);
        }
    }
    {
        // Readers share the lock.
        std::unique_ptr<CatalogueLock> reader;
        ASSERT_TRUE(CatalogueLock::Acquire(data_, CatalogueLock::Mode::kShared,
                                           std::chrono::milliseconds(0), &reader)
                        .ok());
        dm_.OpenCatalogue(CatalogueAccess::kRead);
        dm_.CloseCatalogue();
        EXPECT_THROW(dm_.OpenCatalogue(CatalogueAccess::kWrite), ZenoltError);
    }
    testing_store::WriteFile(data_ + "Disks.dbf", "not a table at all, just some bytes here");
    try {
        dm_.OpenCatalogue();
        FAIL();
    } catch (const ZenoltError& e) {
        EXPECT_EQ(e.kind(), Status::Kind::kCorruption);
        EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos);
    }
    EXPECT_FALSE(asked);
}

TEST_F(CatalogueTest, WriteGuardOpensForOneEdit) {
    AddDisk("D", 2);
    {
        CatalogueWriteGuard guard(dm_);
        EXPECT_TRUE(dm_.IsOpen());
        dm_.FindFilesByName("File1");
        ASSERT_FALSE(dm_.FileArea.Eof());
        ASSERT_TRUE(dm_.FileArea.Delete().ok());
    }
    EXPECT_FALSE(dm_.IsOpen());
    EXPECT_EQ(dm_.FileCount(), 2u);
}

TEST(CatalogueDirs, DefaultInstallDirFollowsXdgDataHome) {
    const char* old_xdg = getenv("XDG_DATA_HOME");
    std::string saved = old_xdg ? old_xdg : "";
    setenv("XDG_DATA_HOME", "/x/share", 1);
    EXPECT_EQ(TDataModule1::DefaultInstallDir(), "/x/share/Brennick");
    EXPECT_EQ(TDataModule1::BuiltInDataDir(), "/x/share/Brennick/data/");
    TDataModule1 dm;
    EXPECT_EQ(dm.Database1.params, (std::vector<std::string>{"path=/x/share/Brennick/data/"}));
    EXPECT_EQ(dm.Database1.alias, "ZNDataBase");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(TDataModule1::DefaultInstallDir(), "/home/u/.local/share/Brennick");
    if (old_xdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace zenolt
