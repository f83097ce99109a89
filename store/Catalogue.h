#pragma once
// The catalogue: the tables Boxes, Disks and Files in the data directory (their layout is
// store/CatalogueSchema.h), and the operations the rest of the program performs on them. Plain
// C++; every operation throws ZenoltError on failure (the window shows the message, the command
// line prints it).
//
// Life cycle: Catalogue::Read() or Write() opens the three tables under the catalogue's lock
// (shared for a reader, exclusive for a writer, 5 s wait) and hands back a handle that owns
// them. The handle is move-only; Close() flushes, closes and releases the lock, throwing the
// first error; a handle destroyed without Close() (an operation that left by an exception)
// closes quietly, keeping what was stored so far. Between handles nothing is open and no lock
// is held.
//
// Rows are typed (FileRecord, DiskRow, BoxRow). A cursor walks one table of its handle and must
// not outlive it. Each table has one walk: a new cursor on it, or an operation that reads or
// edits that table (Disk(), Disks(), Boxes(), FileAt(), the writer's edits), ends the walk of the
// cursor before; cursors on different tables (a disk's record and its files) walk side by side.
// Titles (DISKNAME, BOXNAME) are compared as stored: cut to the field at a whole UTF-8
// character, trailing blanks ignored on both sides.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"
#include "store/CatalogueSchema.h"
#include "store/DbfDate.h"

namespace zenolt {

class TWorkArea;

// One Files record (RECNUM stays empty). SIZE is blank for a directory.
struct FileRecord {
    std::string diskname;
    std::optional<int64_t> size = 0;
    DbfDate datetime;
    std::string type;
    std::string boxname;
    int64_t treeposition = 0;
    std::string subdirectory;
    std::string comments;
    int indentlevel = 0;
    std::string filename;
    int attr = 0;
};

// One Disks record. A listing (Disks()) leaves memo and graphic empty.
struct DiskRow {
    std::string diskname;
    std::string boxname;
    std::string comment;
    int64_t freespace = 0;
    DbfDate entrydate;
    DbfDate updatedate;
    std::string memo;
    int disktype = 0;
    std::string graphic;   // the label bitmap; empty: none stored
    bool marked = false;   // the MARKED column
    bool deleted = false;  // the record's deletion mark
};
using DiskSummary = DiskRow;

struct BoxRow {
    std::string boxname;
    bool active = false;
    bool minimized = false;
};

// What UpdateDisk replaces; the graphic only when given.
struct DiskUpdate {
    std::string comment;
    std::string boxname;
    std::string memo;
    std::optional<std::string> graphic;
};

// The columns of a file record the quick search's grid edits; each one given is stored.
struct FileEdit {
    std::optional<std::string> filename;
    std::optional<std::string> diskname;
    std::optional<std::string> boxname;
    std::optional<std::string> subdirectory;
    std::optional<int64_t> size;
    std::optional<DbfDate> datetime;
    std::optional<std::string> comments;
};

class CatalogueReader;

// A walk over the records of one table of an open handle. Reads throw ZenoltError.
class TableCursor {
public:
    bool Eof() const;
    void First();  // back to the walk's first record
    void Next();
    uint32_t RecNo() const;  // 0 at Eof
    bool Deleted() const;

    // The current record as a typed row (a Files or a Disks cursor).
    void ReadFile(FileRecord* row) const;  // reuses the row's strings
    FileRecord File() const;
    DiskRow Disk(bool with_memos = true) const;
    // One column of a Files cursor's record, without reading the others.
    std::string Text(FileColumn column) const;
    int64_t Int(FileColumn column) const;
    DbfDate Date(FileColumn column) const;
    bool IsBlank(FileColumn column) const;

    // Columns by name, for label layouts (which name data fields by string). Type 0: no such
    // column. Character values without trailing blanks; numbers as double; memos as bytes.
    CatalogueTable table() const { return table_; }
    const char* TableName() const;
    char ColumnType(std::string_view column) const;
    std::string Text(std::string_view column) const;
    bool IsBlank(std::string_view column) const;
    double Number(std::string_view column) const;
    DbfDate Date(std::string_view column) const;
    bool Logical(std::string_view column) const;
    std::string Memo(std::string_view column) const;

private:
    friend class CatalogueReader;
    TableCursor(TWorkArea* area, const int* fields, CatalogueTable table)
        : area_(area), fields_(fields), table_(table) {}
    int FieldOf(std::string_view column) const;  // throws for an unknown column
    int FieldOf(FileColumn column) const;        // throws unless a Files cursor

    TWorkArea* area_;
    const int* fields_;  // the table's field index of each schema column
    CatalogueTable table_;
};

class CatalogueReader {
public:
    CatalogueReader();  // not open
    CatalogueReader(CatalogueReader&& other) noexcept;
    CatalogueReader& operator=(CatalogueReader&& other) noexcept;
    ~CatalogueReader();  // closes; errors are lost (call Close() to see them)

    // Flushes, closes and releases the lock; the first error is thrown. A second Close() does
    // nothing.
    void Close();
    bool IsOpen() const { return state_ != nullptr; }
    bool IsWritable() const;
    const std::string& DataDir() const;

    // Physical record counts: marked records count until the pack.
    uint32_t DiskCount() const;
    uint32_t FileCount() const;

    // The disk's record, a marked one too; nullopt when there is none.
    std::optional<DiskRow> Disk(std::string_view title);
    // DISKNAME order, marked records left out, memos not read.
    std::vector<DiskRow> Disks();
    // BOXNAME order, marked records left out.
    std::vector<BoxRow> Boxes();

    // The quick search: files whose FILENAME begins with prefix (case matters), marked records
    // hidden, in FILENAME order, equal names by record number.
    TableCursor FindFiles(std::string_view prefix);
    // The same, from the first record after (name, recno) in that order: a search resumed after
    // the last row it showed.
    TableCursor FindFilesAfter(std::string_view prefix, std::string_view name, uint32_t recno);
    // A disk's records as its label shows them: its Disks record and its files (in the order
    // they were added), marked records hidden.
    TableCursor DiskRecords(std::string_view title);
    TableCursor DiskFiles(std::string_view title);
    // Every Files record in record order, marked ones included.
    TableCursor AllFiles();
    // The Files record at recno (marked or not); nullopt when there is no such record.
    std::optional<FileRecord> FileAt(uint32_t recno, bool* deleted = nullptr);

    // Checks every index against its table (Corruption when one differs).
    void CheckIndexes();

    struct State;  // the lock and the open tables (store/Catalogue.cpp)

protected:
    explicit CatalogueReader(std::unique_ptr<State> state);
    State& state() const;
    std::unique_ptr<State> state_;

    friend class Catalogue;
};

class CatalogueWriter : public CatalogueReader {
public:
    CatalogueWriter();  // not open

    // A write the medium refuses (a full disk, a failing medium) in AddDisk, AddFile, Flush or
    // Close takes back every record this handle appended since it opened or last packed, closes
    // the handle and throws: the catalogue is as it was before the command.
    void Close();

    // Appends a Disks record (with its label bitmap when graphic is not empty).
    void AddDisk(const DiskRow& row);
    // Appends a Files record (RECNUM empty; SIZE blank when not given).
    void AddFile(const FileRecord& row);
    // Packs both tables without the disk's record and its files (and without records marked
    // before). Other disks are untouched. A failure says whether the catalogue is as it was or
    // the next writer finishes the deletion.
    void DeleteDisk(std::string_view title);
    // Replaces comment, box, memo (and graphic when given); false when the disk is not there.
    bool UpdateDisk(std::string_view title, const DiskUpdate& update);
    // Gives the disk's record and every one of its file records the new title, in this one
    // write; false when the disk is not there. Throws InvalidArgument when another disk already
    // has the new title (two disks under one title could not be told apart).
    bool RenameDisk(std::string_view title, std::string_view new_title);
    // Puts the disk, its record and its file records, into the box ("" for none); false when
    // the disk is not there.
    bool MoveDiskToBox(std::string_view title, std::string_view box);

    void AddBox(std::string_view name);     // no second box of the same name
    bool RemoveBox(std::string_view name);  // false when there is none

    // The quick search's edits of a shown row: the record at recno must still be the one shown
    // (not marked, same FILENAME, DISKNAME, SUBDIRECTO and TREEPOSITI); false, changing nothing,
    // when it is not. The change is stored and synced; *stored receives the record as stored.
    bool UpdateFile(uint32_t recno, const FileRecord& shown, const FileEdit& edit,
                    FileRecord* stored);
    bool DeleteFile(uint32_t recno, const FileRecord& shown);

    // Writes what is buffered without closing (with sync also fsyncs).
    void Flush(bool sync);

    // Tells commands that find the catalogue busy what this writer does: the lock's note becomes
    // the catalogue's holder name + " is " + what ("cataloguing \"Backup 3\", 41,000 entries so
    // far"). It goes when the handle closes.
    void SetActivity(std::string_view what);

private:
    explicit CatalogueWriter(std::unique_ptr<State> state);
    template <typename Store>
    void Storing(Store store);
    void Append(const DiskRow& row);
    void Append(const FileRecord& row);
    friend class Catalogue;
};

// Opens the catalogue in a data directory.
class Catalogue {
public:
    static constexpr const char* kCouldNotFindMessage =
        "Could not find the Database\n\rPlease Help";
    static constexpr const char* kDataFileFilter = "Quenmar Data|*.dbf";
    static constexpr int kFileNameKeyLength = zenolt::kFileNameKeyLength;

    // Shows kCouldNotFindMessage, then the file choice (kDataFileFilter). Sets *chosen_file to
    // the chosen table file, or leaves it as it was when the user cancels. Returns false to give
    // up (the opening then throws the message). Called without any lock held.
    using RecoveryCallback = std::function<bool(std::string* chosen_file)>;

    explicit Catalogue(std::string data_dir = BuiltInDataDir());
    virtual ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // $XDG_DATA_HOME/Brennick, or ~/.local/share/Brennick.
    static std::string DefaultInstallDir();
    // The built-in data directory: DefaultInstallDir() + "/data/".
    static std::string BuiltInDataDir();
    // Creates the three empty tables with their indexes in data_dir (the first-start filling of
    // an install directory). Tables that exist are left alone.
    static Status CreateEmptyTables(const std::string& data_dir);
    static Status CreateEmptyTablesOn(Env& env, const std::string& data_dir);  // through env

    void SetDataDir(std::string dir);
    const std::string& DataDir() const { return data_dir_; }
    void SetRecoveryCallback(RecoveryCallback callback) { recovery_ = std::move(callback); }
    void SetLockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }
    // The file layer the catalogue's files and lock go through (Env::Default() unless set); env
    // must outlive every handle opened through it.
    void SetEnv(Env& env) { env_ = &env; }
    // on_busy is called each time the lock wait ran out, with the holder's note (empty when it
    // left none): true waits once more, false gives up (the opening throws Busy). on_free, when
    // given, is called once the wait is over (the lock is had, or the opening failed otherwise).
    // Neither may open this catalogue.
    using BusyCallback = std::function<bool(const std::string& holder_note)>;
    void SetBusyCallback(BusyCallback on_busy, std::function<void()> on_free = {}) {
        busy_ = std::move(on_busy);
        free_ = std::move(on_free);
    }
    // Who this program is in the notes its writers leave (SetActivity).
    void SetHolderName(std::string name) { holder_ = std::move(name); }
    // Receives what a reader should be told once (a catalogue read from a repaired copy in
    // memory because the repair cannot be written); without it the text goes to stderr.
    void SetNoticeCallback(std::function<void(const std::string&)> notice) {
        notice_ = std::move(notice);
    }

    // Open Boxes, Disks, Files. A missing table runs the recovery loop; a locked catalogue
    // (Busy) or a damaged table (Corruption) is thrown as it is. A reader that meets a table to
    // repair (someone died while writing) repairs it under the writer's lock first; when the
    // repair cannot be written (a full disk, no write permission), the reader works from a
    // copy repaired in memory and the notice callback is told, once per Catalogue.
    CatalogueReader Read();
    CatalogueWriter Write();

    // True while a handle opened here is open (a window never opens a second one inside it).
    bool IsOpen() const { return *open_ > 0; }

protected:
    // The recovery loop chose another data directory.
    virtual void DataDirChosen(const std::string& /*dir*/) {}

private:
    std::unique_ptr<CatalogueReader::State> Open(bool write);
    void Say(const std::string& notice);

    std::string data_dir_;
    RecoveryCallback recovery_;
    BusyCallback busy_;
    std::function<void()> free_;
    std::string holder_ = "Zenolt";
    std::function<void(const std::string&)> notice_;
    bool said_ = false;
    Env* env_ = &Env::Default();
    std::chrono::milliseconds lock_wait_;
    std::shared_ptr<std::atomic<int>> open_;
};

// The database object of the window's data module: alias, driver and parameters ("path=" +
// data directory).
struct TDatabase {
    std::string alias = "ZNDataBase";
    std::string driver = "STANDARD";
    std::vector<std::string> params;
};

// The window's data module: the catalogue with its database object, and the one-handle
// operations the window's flow names (each opens and closes a handle of its own).
class TDataModule1 : public Catalogue {
public:
    TDataModule1();

    TDatabase Database1;
    // Clears the parameters and adds "path=" + dir (the drive selection does this).
    void SetPathParameter(const std::string& dir);

    uint32_t DiskCount();
    uint32_t FileCount();
    std::vector<std::string> ListBoxes();  // BOXNAME order, marked records left out
    std::vector<DiskSummary> ListDisks();  // DISKNAME order, marked records left out
    void DeleteDisk(std::string_view title);
    bool UpdateDiskDescription(std::string_view title, std::string_view comment,
                               std::string_view boxname, std::string_view memo,
                               const std::optional<std::string>& graphic);
    void AddBox(std::string_view name);
    bool RemoveBox(std::string_view name);

protected:
    void DataDirChosen(const std::string& dir) override;
};

}  // namespace zenolt
