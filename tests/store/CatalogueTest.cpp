/*
 * Exercises the catalogue through TDataModule1. Each change opens a writer handle and closes it,
 * and each check opens a reader, so most tests cross several locked sessions on the same
 * directory. The tests cover storing and reading every disk and file column, selecting a disk's
 * files by its exact stored title, marking and packing deletions, box lists, and renames and
 * moves, including intent files left by a killed session. They also cover repair when a reader
 * opens a dirty table or a wrong index, the recovery callback for a missing catalogue, busy and
 * damaged errors, and the default install directory taken from the environment.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "StoreTestUtil.h"
#include "store/Catalogue.h"
#include "store/CatalogueLock.h"

namespace zenolt {
namespace {

using testing_store::CatalogueDir;
using testing_store::MakeDisk;
using testing_store::TempDir;

class CatalogueTest : public ::testing::Test {
protected:
    // The path is set before any open, so every session in a test uses the tables in
    // catalogue_dir_.
    void SetUp() override { dm_.SetPathParameter(data_); }
    // Each call is its own writer session. It writes one disk row with fixed fields (free space
    // 1000, type 2) and files File1.txt to FileN.txt whose size and tree position equal their
    // number, then closes before returning.
    void AddDisk(const std::string& title, int files, const std::string& box = "Box") {
        CatalogueWriter catalogue = dm_.Write();
        catalogue.AddDisk(
            MakeDisk(title, box, "comment", 1000, {2024, 5, 6}, {2024, 5, 7}, "memo", 2));
        for (int i = 1; i <= files; ++i) {
            FileRecord r;
            r.diskname = title;
            r.filename = "File" + std::to_string(i) + ".txt";
            r.size = i;
            r.treeposition = i;
            r.attr = 32;
            catalogue.AddFile(r);
        }
        catalogue.Close();
    }
    // Collects FILENAME from each row in cursor order until the end.
    static std::vector<std::string> Names(TableCursor files) {
        std::vector<std::string> names;
        for (; !files.Eof(); files.Next()) names.push_back(files.Text(FileColumn::kFileName));
        return names;
    }
    // Opens and closes its own reader, so it cannot be called while a writer handle is open.
    std::vector<std::string> SelectedFiles(std::string_view title) {
        CatalogueReader catalogue = dm_.Read();
        std::vector<std::string> names = Names(catalogue.DiskFiles(title));
        catalogue.Close();
        return names;
    }

    CatalogueDir catalogue_dir_;
    const std::string data_ = catalogue_dir_.data();
    TDataModule1 dm_;
};

TEST_F(CatalogueTest, StoresDisksAndFilesWithEveryField) {
    // 255 - i % 256 runs through every byte value, 0 included (at i = 255), across the 630 bytes.
    std::string bitmap(630, '\0');
    for (size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = char(255 - i % 256);
    CatalogueWriter catalogue = dm_.Write();
    catalogue.AddDisk(
        MakeDisk("Photos", "Shelf", "holiday", -1, {2024, 1, 2}, {2024, 3, 4}, "a memo", 1));
    // 5000000000 is beyond 32 bits; the remaining fields are checked back one by one below.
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
    catalogue.AddFile(r);
    catalogue.Close();
    // UpdateDiskDescription runs its own session after the writer closed. It changes comment, box,
    // memo and graphic, but, as the checks below show, not the dates or free space; an unknown
    // title returns false.
    ASSERT_TRUE(dm_.UpdateDiskDescription("Photos", "new comment", "Attic", "new memo", bitmap));
    EXPECT_FALSE(dm_.UpdateDiskDescription("Nothing", "c", "b", "m", std::nullopt));

    CatalogueReader reader = dm_.Read();
    TableCursor d = reader.DiskRecords("Photos");
    ASSERT_FALSE(d.Eof());
    const DiskRow disk = d.Disk();
    EXPECT_EQ(disk.diskname, "Photos");
    EXPECT_EQ(disk.boxname, "Attic");
    EXPECT_EQ(disk.comment, "new comment");
    EXPECT_EQ(disk.freespace, -1);
    EXPECT_EQ(disk.entrydate, (DbfDate{2024, 1, 2}));
    EXPECT_EQ(disk.updatedate, (DbfDate{2024, 3, 4}));
    EXPECT_EQ(disk.memo, "new memo");
    EXPECT_EQ(disk.graphic, bitmap);
    EXPECT_EQ(disk.disktype, 1);
    EXPECT_FALSE(disk.marked);
    EXPECT_FALSE(disk.deleted);
    TableCursor f = reader.DiskFiles("Photos");
    ASSERT_FALSE(f.Eof());
    const FileRecord file = f.File();
    EXPECT_EQ(file.size, 5000000000);
    EXPECT_EQ(file.datetime, (DbfDate{2023, 12, 31}));
    EXPECT_EQ(file.type, "jpg");
    EXPECT_EQ(file.boxname, "Shelf");
    EXPECT_EQ(file.treeposition, 7);
    EXPECT_EQ(file.subdirectory, "\\DCIM\\");
    EXPECT_EQ(file.comments, "Archived within a.zip x");
    EXPECT_EQ(file.indentlevel, 3);
    EXPECT_EQ(file.filename, "Img.jpg");
    EXPECT_EQ(file.attr, 33);
    // Nothing written sets RECNUM, so it reads blank.
    EXPECT_TRUE(f.IsBlank(FileColumn::kRecNum));
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    // Closing the only handle leaves the catalogue closed.
    EXPECT_FALSE(dm_.IsOpen());
}

TEST_F(CatalogueTest, SelectionCountsAndDeletion) {
    // Disk1 and Disk10 share a prefix, so a selection of only three files for Disk1 proves that
    // the title is matched whole.
    AddDisk("Disk1", 3);
    AddDisk("Disk10", 2);
    AddDisk("Disk2", 4);
    EXPECT_EQ(SelectedFiles("Disk1"),
              (std::vector<std::string>{"File1.txt", "File2.txt", "File3.txt"}));
    EXPECT_EQ(dm_.DiskCount(), 3u);
    // 9 = 3 + 2 + 4 files across the three disks.
    EXPECT_EQ(dm_.FileCount(), 9u);

    // A file marked in the search window no longer shows in its disk's selection.
    {
        CatalogueWriter catalogue = dm_.Write();
        // The first hit for the prefix File2 belongs to Disk1, the first disk added; the assertion
        // pins this before the deletion.
        TableCursor found = catalogue.FindFiles("File2");
        ASSERT_FALSE(found.Eof());
        const FileRecord shown = found.File();
        ASSERT_EQ(shown.diskname, "Disk1");
        // DeleteFile takes the hit's record number and the row as shown, and only marks the
        // record.
        ASSERT_TRUE(catalogue.DeleteFile(found.RecNo(), shown));
        catalogue.Close();
    }
    EXPECT_EQ(SelectedFiles("Disk1"), (std::vector<std::string>{"File1.txt", "File3.txt"}));
    EXPECT_EQ(dm_.FileCount(), 9u);  // counts see marked records until the pack

    // DeleteDisk removes Disk1's rows for good and leaves the catalogue closed: 3 - 1 = 2 disks
    // and 9 - 3 = 6 files, the marked File2 gone with them.
    dm_.DeleteDisk("Disk1");
    EXPECT_FALSE(dm_.IsOpen());
    EXPECT_EQ(dm_.DiskCount(), 2u);
    EXPECT_EQ(dm_.FileCount(), 6u);
    EXPECT_EQ(SelectedFiles("Disk10").size(), 2u);
    {
        CatalogueReader catalogue = dm_.Read();
        // The indexes must still agree with the tables after the removal.
        EXPECT_NO_THROW(catalogue.CheckIndexes());
        catalogue.Close();
    }

    dm_.DeleteDisk("Nothing");  // no records: both tables unchanged
    EXPECT_EQ(dm_.DiskCount(), 2u);
    EXPECT_EQ(dm_.FileCount(), 6u);
}

TEST_F(CatalogueTest, TitlesAreComparedAsStored) {
    // title25 fills the 25-byte title column exactly; longer shares those bytes and adds more.
    const std::string title25 = "ABCDEFGHIJKLMNOPQRSTUVWXY";
    const std::string longer = title25 + "Z and more";
    AddDisk(title25, 1);
    AddDisk(longer + "!", 2);  // cut to the same 25 bytes: the same disk
    AddDisk("Quote \"x\" disk", 1);
    AddDisk("Blank end  ", 1);
    CatalogueReader catalogue = dm_.Read();
    // Lookups compare the stored, trimmed 25 bytes, so longer finds title25's disk and "Blank end"
    // finds "Blank end  ", while the 24-byte prefix and "Quote" find nothing.
    ASSERT_TRUE(catalogue.Disk(title25));
    EXPECT_EQ(catalogue.Disk(title25)->diskname, title25);
    EXPECT_TRUE(catalogue.Disk(longer));
    EXPECT_TRUE(catalogue.Disk("Blank end"));
    EXPECT_TRUE(catalogue.Disk("Quote \"x\" disk"));
    EXPECT_FALSE(catalogue.Disk("Quote"));
    EXPECT_FALSE(catalogue.Disk("ABCDEFGHIJKLMNOPQRSTUVWX"));
    catalogue.Close();
    // longer selects the files of both adds under the cut title: 1 + 2 = 3.
    EXPECT_EQ(SelectedFiles(longer).size(), 3u);
    EXPECT_EQ(SelectedFiles("Quote \"x\" disk").size(), 1u);
    EXPECT_EQ(SelectedFiles("Quote \"x").size(), 0u);
}

TEST_F(CatalogueTest, NameSearchIsCaseSensitivePrefixAndHidesMarkedRecords) {
    CatalogueWriter catalogue = dm_.Write();
    catalogue.AddDisk(MakeDisk("D", "", "", 0, {}, {}, "", 0));
    // Zread contains Read but does not start with it, so the prefix search skips it.
    for (const char* name : {"Readme.txt", "Read", "Zread", "Readable"}) {
        FileRecord r;
        r.diskname = "D";
        r.filename = name;
        catalogue.AddFile(r);
    }
    // Hits come in byte order of the name, not in insertion order.
    EXPECT_EQ(Names(catalogue.FindFiles("Read")),
              (std::vector<std::string>{"Read", "Readable", "Readme.txt"}));
    TableCursor first = catalogue.FindFiles("Read");
    // The first hit is Read; once marked, it drops out of later searches.
    ASSERT_TRUE(catalogue.DeleteFile(first.RecNo(), first.File()));
    EXPECT_EQ(Names(catalogue.FindFiles("Read")),
              (std::vector<std::string>{"Readable", "Readme.txt"}));
    EXPECT_TRUE(Names(catalogue.FindFiles("read")).empty());
    EXPECT_EQ(Names(catalogue.AllFiles()).size(), 4u);  // the mark hides it from the search only
    catalogue.Close();
}

TEST_F(CatalogueTest, ReaderRepairsWhatAWriterLeftBehind) {
    AddDisk("Kept", 3);
    // The cases run in turn on the same directory, each damage applied after the previous case's
    // reader has repaired the catalogue.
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
        // Opening a reader must clear the dirty marker and rebuild the index before the selection
        // returns Kept's three files.
        EXPECT_EQ(SelectedFiles("Kept"),
                  (std::vector<std::string>{"File1.txt", "File2.txt", "File3.txt"}));
        EXPECT_FALSE(std::filesystem::exists(data_ + "Files.dirty"));
        EXPECT_TRUE(std::filesystem::exists(data_ + "Files.cdx"));
    }
}

TEST_F(CatalogueTest, BoxesAreListedInOrderAndManaged) {
    // Adding Shelf twice stores it once, and ListBoxes returns the names sorted.
    dm_.AddBox("Shelf");
    dm_.AddBox("Attic");
    dm_.AddBox("Shelf");
    EXPECT_EQ(dm_.ListBoxes(), (std::vector<std::string>{"Attic", "Shelf"}));
    // RemoveBox returns whether the box existed.
    EXPECT_TRUE(dm_.RemoveBox("Shelf"));
    EXPECT_FALSE(dm_.RemoveBox("Cellar"));
    EXPECT_EQ(dm_.ListBoxes(), (std::vector<std::string>{"Attic"}));
    AddDisk("B", 0);
    AddDisk("A", 0);
    // ListDisks sorts by title, so A comes first though it was added after B; 1000 is the free
    // space AddDisk writes.
    auto disks = dm_.ListDisks();
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].diskname, "A");
    EXPECT_EQ(disks[1].freespace, 1000);
}

TEST_F(CatalogueTest, RenameAndMoveChangeEveryRecordOfTheDiskOnly) {
    AddDisk("Disk1", 3, "Shelf");
    AddDisk("Disk2", 2, "Shelf");
    // Gathers the disk row's box followed by each of its files' boxes, so a disk with n files
    // gives n + 1 entries.
    const auto boxes_of = [&](std::string_view title) {
        std::vector<std::string> boxes;
        CatalogueReader catalogue = dm_.Read();
        if (auto disk = catalogue.Disk(title)) boxes.push_back(disk->boxname);
        for (TableCursor f = catalogue.DiskFiles(title); !f.Eof(); f.Next()) {
            boxes.push_back(f.Text(FileColumn::kBoxName));
        }
        catalogue.Close();
        return boxes;
    };
    // Disk2's boxes are captured before any edit, to prove that the edits leave the other disk
    // alone.
    const std::vector<std::string> other_before = boxes_of("Disk2");
    {
        CatalogueWriter catalogue = dm_.Write();
        EXPECT_TRUE(catalogue.RenameDisk("Disk1", "Renamed"));
        EXPECT_FALSE(catalogue.RenameDisk("Nothing", "Other"));
        // Two disks under one title could not be told apart.
        EXPECT_THROW(catalogue.RenameDisk("Disk2", "Renamed"), ZenoltError);
        // A title made only of blanks trims to nothing and is refused as well.
        EXPECT_THROW(catalogue.RenameDisk("Disk2", "  "), ZenoltError);
        // A move changes the box of the disk row and of all its file rows, giving 1 + 3 = 4
        // entries of Attic below.
        EXPECT_TRUE(catalogue.MoveDiskToBox("Renamed", "Attic"));
        EXPECT_FALSE(catalogue.MoveDiskToBox("Nothing", "Attic"));
        catalogue.Close();
    }
    EXPECT_TRUE(SelectedFiles("Disk1").empty());
    EXPECT_EQ(SelectedFiles("Renamed"),
              (std::vector<std::string>{"File1.txt", "File2.txt", "File3.txt"}));
    EXPECT_EQ(boxes_of("Renamed"), (std::vector<std::string>(4, "Attic")));
    EXPECT_EQ(boxes_of("Disk2"), other_before);
    {
        CatalogueReader catalogue = dm_.Read();
        EXPECT_FALSE(catalogue.Disk("Disk1"));
        EXPECT_NO_THROW(catalogue.CheckIndexes());
        catalogue.Close();
    }

    // A rename's intent cut short (no final NUL) was written before anything changed: dropped,
    // never read as a shortened title.
    testing_store::WriteFile(data_ + "zenolt.rename", std::string("Disk2\0Mov", 9));
    EXPECT_EQ(SelectedFiles("Disk2").size(), 2u);
    EXPECT_TRUE(SelectedFiles("Mov").empty());
    EXPECT_FALSE(std::filesystem::exists(data_ + "zenolt.rename"));
    // A rename killed after its intent was stored is finished by the next opening, a reader's
    // too, so the disk is not left split between two titles.
    testing_store::WriteFile(data_ + "zenolt.rename", std::string("Disk2\0Moved\0", 12));
    EXPECT_EQ(SelectedFiles("Moved").size(), 2u);
    EXPECT_TRUE(SelectedFiles("Disk2").empty());
    EXPECT_FALSE(std::filesystem::exists(data_ + "zenolt.rename"));
    // The finished rename keeps Disk2's boxes, now under Moved.
    EXPECT_EQ(boxes_of("Moved"), other_before);

    // So is a move; a move's intent cut short (no final NUL) was written before anything
    // changed and is dropped, never read as a shortened box.
    testing_store::WriteFile(data_ + "zenolt.move", std::string("Moved\0Att", 9));
    EXPECT_EQ(boxes_of("Moved"), other_before);
    EXPECT_FALSE(std::filesystem::exists(data_ + "zenolt.move"));
    // 13 bytes with the closing NUL, so the move is finished: Cellar for the disk row and its 2
    // files.
    testing_store::WriteFile(data_ + "zenolt.move", std::string("Moved\0Cellar\0", 13));
    EXPECT_EQ(boxes_of("Moved"), std::vector<std::string>(3, "Cellar"));
    EXPECT_FALSE(std::filesystem::exists(data_ + "zenolt.move"));
}

TEST_F(CatalogueTest, MissingTableRunsTheRecoveryLoop) {
    // A path inside a fresh temporary directory that does not exist.
    TempDir other;
    dm_.SetPathParameter(other.path() + "/nowhere/");
    try {
        dm_.Write();
        FAIL() << "opened a missing catalogue";
    } catch (const ZenoltError& e) {
        EXPECT_EQ(std::string(e.what()), "Could not find the Database\n\rPlease Help");
        EXPECT_EQ(e.kind(), Status::Kind::kNotFound);
    }
    EXPECT_FALSE(std::filesystem::exists(other.path() + "/nowhere"));  // nothing created
    int rounds = 0;
    // Round 1 returns true but leaves chosen untouched, which counts as cancelled, so the loop
    // asks again; round 2 points at a table file inside the real catalogue.
    dm_.SetRecoveryCallback([&](std::string* chosen) {
        ++rounds;
        if (rounds == 2) *chosen = data_ + "Files.dbf";  // the first round is cancelled
        return true;
    });
    CatalogueWriter catalogue = dm_.Write();
    EXPECT_EQ(rounds, 2);
    EXPECT_TRUE(dm_.IsOpen());
    // The data directory comes from the chosen file's folder, with the trailing separator that
    // data_ has, and the path parameter is rewritten to match it.
    EXPECT_EQ(dm_.DataDir(), data_);
    EXPECT_EQ(dm_.Database1.params, (std::vector<std::string>{"path=" + data_}));
    catalogue.Close();
    // The user may give up.
    dm_.SetPathParameter(other.path());
    // A callback that returns false ends the loop, and the open throws.
    dm_.SetRecoveryCallback([](std::string*) { return false; });
    EXPECT_THROW(dm_.Write(), ZenoltError);
}

TEST_F(CatalogueTest, LockedOrDamagedCatalogueIsItsOwnError) {
    bool asked = false;
    // The callback only records that it was asked; asked still being false at the end shows that
    // busy and damaged catalogues never start the recovery loop.
    dm_.SetRecoveryCallback([&](std::string*) { return asked = true, false; });
    // With a 200 ms wait, Read waits for the other exclusive lock and then fails as kBusy.
    dm_.SetLockWait(std::chrono::milliseconds(200));
    {
        std::unique_ptr<CatalogueLock> other;
        ASSERT_TRUE(CatalogueLock::Acquire(data_, CatalogueLock::Mode::kExclusive,
                                           std::chrono::milliseconds(0), &other)
                        .ok());
        try {
            dm_.Read();
            FAIL();
        } catch (const ZenoltError& e) {
            EXPECT_EQ(e.kind(), Status::Kind::kBusy);
        }
    }
    {
        // Readers share the lock.
        std::unique_ptr<CatalogueLock> reader;
        // Another holder's shared lock admits a reader but keeps a writer out.
        ASSERT_TRUE(CatalogueLock::Acquire(data_, CatalogueLock::Mode::kShared,
                                           std::chrono::milliseconds(0), &reader)
                        .ok());
        dm_.Read().Close();
        EXPECT_THROW(dm_.Write(), ZenoltError);
    }
    // Bytes that form no table make the open fail as kCorruption, with a message that says
    // damaged, rather than as not found.
    testing_store::WriteFile(data_ + "Disks.dbf", "not a table at all, just some bytes here");
    try {
        dm_.Write();
        FAIL();
    } catch (const ZenoltError& e) {
        EXPECT_EQ(e.kind(), Status::Kind::kCorruption);
        EXPECT_NE(std::string(e.what()).find("damaged"), std::string::npos);
    }
    EXPECT_FALSE(asked);
}

TEST(CatalogueDirs, DefaultInstallDirFollowsXdgDataHome) {
    // The old value is saved so it can be put back after the test changes the environment.
    const char* old_xdg = getenv("XDG_DATA_HOME");
    std::string saved = old_xdg ? old_xdg : "";
    // With XDG_DATA_HOME set, the install directory is a folder under it, and the data directory
    // is data/ inside that folder.
    setenv("XDG_DATA_HOME", "/x/share", 1);
    EXPECT_EQ(TDataModule1::DefaultInstallDir(), "/x/share/Brennick");
    EXPECT_EQ(TDataModule1::BuiltInDataDir(), "/x/share/Brennick/data/");
    // A default-built instance takes its path parameter from the built-in data directory and uses
    // a fixed alias.
    TDataModule1 dm;
    EXPECT_EQ(dm.Database1.params, (std::vector<std::string>{"path=/x/share/Brennick/data/"}));
    EXPECT_EQ(dm.Database1.alias, "ZNDataBase");
    // Without XDG_DATA_HOME, the directory falls back to .local/share under HOME.
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(TDataModule1::DefaultInstallDir(), "/home/u/.local/share/Brennick");
    if (old_xdg) setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace zenolt
