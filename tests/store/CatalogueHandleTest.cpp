// The catalogue's handles: ownership of the lock and tables, closing after a failure, typed rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <type_traits>

#include "StoreTestUtil.h"
#include "store/Catalogue.h"
#include "store/CatalogueLock.h"

namespace zenolt {
namespace {

using testing_store::CatalogueDir;
using testing_store::MakeDisk;

// Handles can be moved but not copied, so only one handle ever owns a given lock; moving a writer
// cannot throw, and a reader's destructor is declared not to throw.
static_assert(!std::is_copy_constructible_v<CatalogueReader>);
static_assert(!std::is_copy_assignable_v<CatalogueWriter>);
static_assert(std::is_nothrow_move_constructible_v<CatalogueWriter>);
static_assert(std::is_nothrow_destructible_v<CatalogueReader>);

class CatalogueHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        catalogue_.SetDataDir(data_);
        // With no wait, a lock conflict fails at once as kBusy, so the busy checks below cost no
        // time.
        catalogue_.SetLockWait(std::chrono::milliseconds(0));
    }
    // The lock as another program would ask for it.
    Status OtherLock(CatalogueLock::Mode mode) {
        // The lock object is dropped on return, so a granted lock is released straight away; only
        // the status of the request matters.
        std::unique_ptr<CatalogueLock> lock;
        return CatalogueLock::Acquire(data_, mode, std::chrono::milliseconds(0), &lock);
    }

    // catalogue_dir_ must stay declared before data_, because members are built in declaration
    // order and data_ is read from it.
    CatalogueDir catalogue_dir_;
    const std::string data_ = catalogue_dir_.data();
    Catalogue catalogue_;
};

TEST_F(CatalogueHandleTest, AMovedHandleKeepsOneLockAndCloseReleasesIt) {
    CatalogueWriter first = catalogue_.Write();
    // Moving leaves first closed and second holding the same exclusive lock; no second lock is
    // taken.
    CatalogueWriter second = std::move(first);
    EXPECT_FALSE(first.IsOpen());
    EXPECT_TRUE(second.IsOpen());
    EXPECT_TRUE(catalogue_.IsOpen());
    // The writer's exclusive lock keeps out even a shared request from elsewhere.
    EXPECT_EQ(OtherLock(CatalogueLock::Mode::kShared).kind(), Status::Kind::kBusy);
    second.AddDisk(MakeDisk("D", "", "", 0, {}, {}, "", 0));
    CatalogueWriter third;
    // Move assignment into a default-built handle carries the added disk along, so the count read
    // through third is 1.
    third = std::move(second);
    EXPECT_EQ(third.DiskCount(), 1u);
    third.Close();
    third.Close();  // a second close does nothing
    // Closing the last handle closes the catalogue and frees the lock, so an exclusive request now
    // succeeds.
    EXPECT_FALSE(catalogue_.IsOpen());
    EXPECT_TRUE(OtherLock(CatalogueLock::Mode::kExclusive).ok());
    EXPECT_THROW(third.DiskCount(), ZenoltError);  // closed
}

TEST_F(CatalogueHandleTest, ReadersShareTheLockAndAWriterHasItAlone) {
    {
        // Two readers at once: their shared locks let another shared request in but refuse an
        // exclusive one, and Write throws kBusy instead of waiting.
        CatalogueReader a = catalogue_.Read();
        CatalogueReader b = catalogue_.Read();
        EXPECT_FALSE(a.IsWritable());
        EXPECT_TRUE(OtherLock(CatalogueLock::Mode::kShared).ok());
        EXPECT_EQ(OtherLock(CatalogueLock::Mode::kExclusive).kind(), Status::Kind::kBusy);
        try {
            catalogue_.Write();
            FAIL() << "a writer got in beside readers";
        } catch (const ZenoltError& e) {
            EXPECT_EQ(e.kind(), Status::Kind::kBusy);
        }
    }
    // Leaving the block destroyed both readers and released their locks, so a writer now opens;
    // while it is open, a Read is refused.
    CatalogueWriter writer = catalogue_.Write();
    EXPECT_TRUE(writer.IsWritable());
    EXPECT_THROW(catalogue_.Read(), ZenoltError);
    writer.Close();
    // Read succeeding shows that the writer's Close released the lock; the temporary reader is
    // closed at once.
    EXPECT_NO_THROW(catalogue_.Read().Close());
}

TEST_F(CatalogueHandleTest, AFailedCloseThrowsButTheDestructorDoesNot) {
    // The files are gone under the open tables: the closing syncs cannot find them.
    {
        CatalogueWriter writer = catalogue_.Write();
        writer.AddDisk(MakeDisk("D", "", "", 0, {}, {}, "", 0));
        // Deleting the directory under the open writer makes its closing syncs fail; Close reports
        // this by throwing, yet the handle still ends up closed.
        std::filesystem::remove_all(data_);
        EXPECT_THROW(writer.Close(), ZenoltError);
        EXPECT_FALSE(writer.IsOpen());
    }
    // The tables are built again so the next writer can open.
    std::filesystem::create_directories(data_);
    ASSERT_TRUE(Catalogue::CreateEmptyTables(data_).ok());
    // Here the failing close runs in the destructor at the end of the block, which must swallow
    // the error instead of throwing.
    EXPECT_NO_THROW({
        CatalogueWriter writer = catalogue_.Write();
        writer.AddDisk(MakeDisk("D", "", "", 0, {}, {}, "", 0));
        std::filesystem::remove_all(data_);
    });
    // Even a close that failed inside the destructor leaves the catalogue closed.
    EXPECT_FALSE(catalogue_.IsOpen());
    // An operation that throws leaves its records stored and the lock released.
    std::filesystem::create_directories(data_);
    ASSERT_TRUE(Catalogue::CreateEmptyTables(data_).ok());
    try {
        CatalogueWriter writer = catalogue_.Write();
        writer.AddDisk(MakeDisk("Kept", "", "", 0, {}, {}, "", 0));
        // The throw unwinds through the writer's destructor, which closes it normally, so the disk
        // added before the throw is read back below.
        throw ZenoltError(Status::IoError("the walk failed"));
    } catch (const ZenoltError&) {
    }
    CatalogueReader reader = catalogue_.Read();
    EXPECT_TRUE(reader.Disk("Kept"));
    reader.Close();
}

TEST_F(CatalogueHandleTest, RowsRoundTripEveryColumn) {
    // 2^40 needs more than 32 bits, and the title holds é as two UTF-8 bytes, so both numeric
    // width and text encoding are checked.
    const FileRecord file{"Disk \xC3\xA9", 1LL << 40, {2001, 2, 3}, "txt", "Box", 42, "\\A\\B\\",
                          "A comment",     3,         "Name.txt",   33};
    FileRecord directory;
    directory.diskname = "Disk \xC3\xA9";
    directory.size.reset();  // a directory's SIZE stays blank
    directory.filename = "\\Docs";
    directory.attr = 16;
    // The memo is built with the length-taking constructor, so it keeps all 10 bytes including the
    // embedded NUL and must be stored by length; free space of -1 checks a negative number.
    DiskRow disk = MakeDisk("Disk \xC3\xA9", "Box", "Comment", -1, {2020, 1, 2}, {2021, 3, 4},
                            std::string("memo\0bytes", 10), 5);
    disk.graphic = std::string(630, '\x7F');
    disk.marked = true;

    CatalogueWriter writer = catalogue_.Write();
    writer.AddDisk(disk);
    writer.AddFile(file);
    writer.AddFile(directory);
    writer.AddBox("Box");
    writer.Close();

    // Every row is read back through a fresh reader opened after the writer closed.
    CatalogueReader reader = catalogue_.Read();
    const std::optional<DiskRow> got = reader.Disk("Disk \xC3\xA9");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->diskname, disk.diskname);
    EXPECT_EQ(got->boxname, disk.boxname);
    EXPECT_EQ(got->comment, disk.comment);
    EXPECT_EQ(got->freespace, disk.freespace);
    EXPECT_EQ(got->entrydate, disk.entrydate);
    EXPECT_EQ(got->updatedate, disk.updatedate);
    EXPECT_EQ(got->memo, disk.memo);
    EXPECT_EQ(got->disktype, disk.disktype);
    EXPECT_EQ(got->graphic, disk.graphic);
    EXPECT_TRUE(got->marked);
    EXPECT_FALSE(got->deleted);
    ASSERT_EQ(reader.Disks().size(), 1u);
    EXPECT_TRUE(reader.Disks()[0].memo.empty());  // a listing reads no memo

    const FileRecord* want[] = {&file, &directory};
    for (uint32_t recno : {1u, 2u}) {
        SCOPED_TRACE(recno);
        // deleted starts true, so the check proves that FileAt writes false for a live record.
        bool deleted = true;
        const std::optional<FileRecord> r = reader.FileAt(recno, &deleted);
        ASSERT_TRUE(r);
        // Record numbers start at 1 and follow the order in which the files were added.
        const FileRecord& w = *want[recno - 1];
        EXPECT_FALSE(deleted);
        EXPECT_EQ(r->diskname, w.diskname);
        EXPECT_EQ(r->size, w.size);
        EXPECT_EQ(r->datetime, w.datetime);
        EXPECT_EQ(r->type, w.type);
        EXPECT_EQ(r->boxname, w.boxname);
        EXPECT_EQ(r->treeposition, w.treeposition);
        EXPECT_EQ(r->subdirectory, w.subdirectory);
        EXPECT_EQ(r->comments, w.comments);
        EXPECT_EQ(r->indentlevel, w.indentlevel);
        EXPECT_EQ(r->filename, w.filename);
        EXPECT_EQ(r->attr, w.attr);
    }
    // Only two files were added, so record 3 does not exist.
    EXPECT_FALSE(reader.FileAt(3));
    ASSERT_EQ(reader.Boxes().size(), 1u);
    EXPECT_EQ(reader.Boxes()[0].boxname, "Box");
    // A box added with AddBox comes back inactive.
    EXPECT_FALSE(reader.Boxes()[0].active);

    // The label reads columns by name, as its layout names them.
    TableCursor files = reader.DiskFiles("Disk \xC3\xA9");
    ASSERT_FALSE(files.Eof());
    EXPECT_STREQ(files.TableName(), "Files");
    // Column lookup ignores case: filename and FILENAME find the same column. An unknown name
    // gives type 0 from ColumnType but makes Text throw.
    EXPECT_EQ(files.ColumnType("filename"), 'C');
    EXPECT_EQ(files.ColumnType("NOSUCH"), 0);
    EXPECT_EQ(files.Text("FILENAME"), "Name.txt");
    EXPECT_EQ(files.Number("SIZE"), double(1LL << 40));
    // AddFile left RECNUM blank.
    EXPECT_TRUE(files.IsBlank("RECNUM"));
    EXPECT_THROW(files.Text("NOSUCH"), ZenoltError);
    TableCursor disks = reader.DiskRecords("Disk \xC3\xA9");
    // MARKED holds disk.marked, and DISKGRAPHI holds the graphic, read here as a memo column.
    EXPECT_TRUE(disks.Logical("MARKED"));
    EXPECT_EQ(disks.Memo("DISKGRAPHI"), disk.graphic);
    reader.Close();
}

TEST_F(CatalogueHandleTest, TitlesAndPrefixesAreMatchedAsStored) {
    const std::string long_title = std::string(24, 'L') + "\xC3\xA9 and more";  // cut before é
    CatalogueWriter writer = catalogue_.Write();
    // "Blank  " and "Blank" are stored alike once trailing blanks are dropped, so both rows match
    // "Blank" below.
    for (const char* title : {"Say \"hi\"", "Blank  ", "Blank"}) {
        writer.AddDisk(MakeDisk(title, "", "", 0, {}, {}, "", 0));
    }
    // long_title is 24 L's plus é's two bytes, 26 bytes in all; it is cut to the 24 L's because é
    // would straddle the 25-byte title column.
    writer.AddDisk(MakeDisk(long_title, "", "", 0, {}, {}, "", 0));
    struct Case {
        std::string title;
        std::string file;
    } files[] = {{"Say \"hi\"", "Q\"uote"}, {"Blank", "Read"}, {long_title, "Readme"}};
    for (const Case& c : files) {
        FileRecord r;
        r.diskname = c.title;
        r.filename = c.file;
        writer.AddFile(r);
    }
    // Takes the cursor by value and walks it to its end, counting rows.
    auto count = [](TableCursor cursor) {
        int n = 0;
        for (; !cursor.Eof(); cursor.Next()) ++n;
        return n;
    };
    const struct {
        std::string title;
        int disks, files;
    } equals[] = {
        {"Say \"hi\"", 1, 1}, {"Say \"hi", 0, 0},       {"Say", 0, 0},
        {"Blank", 2, 1},      {"Blank     ", 2, 1},     {std::string(24, 'L'), 1, 1},
        {long_title, 1, 1},   {long_title + "!", 1, 1},
    };
    // These queries run on the still-open writer and see its own additions. Titles match whole and
    // as stored: quotes are literal, "Say" is no match for Say "hi", trailing blanks are ignored,
    // and both the 24 L's and long_title plus "!" reach the cut title.
    for (const auto& c : equals) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(count(writer.DiskRecords(c.title)), c.disks);
        EXPECT_EQ(count(writer.DiskFiles(c.title)), c.files);
    }
    const struct {
        std::string prefix;
        int files;
    } prefixes[] = {{"Q\"", 1}, {"Read", 2}, {"Readme", 1}, {"read", 0}, {"", 3}};
    // File-name search is a case-sensitive prefix match: "Read" finds Read and Readme, "read"
    // finds nothing, and the empty prefix finds all 3 files.
    for (const auto& c : prefixes) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(count(writer.FindFiles(c.prefix)), c.files);
    }
    writer.Close();
}

TEST_F(CatalogueHandleTest, EditsOfAShownRowCheckItIsStillThatRecord) {
    CatalogueWriter writer = catalogue_.Write();
    for (const char* name : {"One", "Two"}) {
        FileRecord r;
        r.diskname = "D";
        r.filename = name;
        r.treeposition = 1;
        writer.AddFile(r);
    }
    // shown is the row as a window would hold it; each edit passes it back so the writer can check
    // that the record still holds it.
    FileRecord shown = *writer.FileAt(1);
    FileEdit edit;
    edit.comments = std::string(60, 'c');
    edit.size = 7;
    FileRecord stored;
    // The 60-character comment is cut to its 40-byte column, and the returned row shows what was
    // written; untouched fields such as filename keep their values.
    ASSERT_TRUE(writer.UpdateFile(1, shown, edit, &stored));
    EXPECT_EQ(stored.comments, std::string(40, 'c'));  // as stored: cut to its column
    EXPECT_EQ(stored.size, 7);
    EXPECT_EQ(stored.filename, "One");
    EXPECT_FALSE(writer.UpdateFile(2, shown, edit, &stored));  // another record
    EXPECT_FALSE(writer.UpdateFile(9, shown, edit, &stored));  // no record
    EXPECT_TRUE(writer.DeleteFile(1, shown));
    EXPECT_FALSE(writer.DeleteFile(1, shown));  // marked already
    // Once a record is marked deleted, it accepts no more edits.
    EXPECT_FALSE(writer.UpdateFile(1, shown, edit, &stored));
    writer.Close();
}

// Scratch files of killed writers (index builds, packed copies) are removed by the next writer;
// a reader writes nothing, and other files stay.
TEST_F(CatalogueHandleTest, TheNextWriterRemovesLeftoverScratchFiles) {
    // Four scratch names that the next writer must remove, and three look-alikes it must leave
    // alone.
    const std::vector<std::string> leftovers = {"Files.cdx.a1B2c3", "Disks.cdx.ZZZZZZ",
                                                "Files.dbf.pack", "Boxes.dbf.pack"};
    const std::vector<std::string> others = {"Files.cdx.old", "notes.txt", "Files.dbf.bak"};
    for (const std::string& name : leftovers) std::ofstream(data_ + name) << "x";
    for (const std::string& name : others) std::ofstream(data_ + name) << "x";
    // A reader opens first and must remove nothing; only the writer's open clears the scratch
    // files.
    catalogue_.Read().Close();
    for (const std::string& name : leftovers)
        EXPECT_TRUE(std::filesystem::exists(data_ + name)) << name;
    catalogue_.Write().Close();
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(data_ + name)) << name;
    for (const std::string& name : others)
        EXPECT_TRUE(std::filesystem::exists(data_ + name)) << name;
}

}  // namespace
}  // namespace zenolt
