#pragma once
// The catalogue: the tables Boxes, Disks and Files in the data directory, and the operations the
// rest of the program performs on them. Plain C++; every operation throws ZenoltError on failure
// (the window shows the message, the command line prints it).
//
// Layouts (FoxPro 2.x; tags in brackets):
//   Boxes.dbf  [BOXNAME]            BOXNAME C25, ACTIVE L1, MINIMIZED L1
//   Disks.dbf  [DISKNAME] + .fpt    DISKNAME C25, BOXNAME C25, DISKCOMMEN C40, FREESPACE N20,
//                                   ENTRYDATE D, UPDATEDATE D, DISKMEMO M, DISKTYPE N4,
//                                   DISKGRAPHI M, MARKED L1
//   Files.dbf  [DISKNAME, FILENAME] RECNUM N10, DISKNAME C25, SIZE N20, DATETIME D, TYPE C4,
//                                   BOXNAME C25, TREEPOSITI N10, SUBDIRECTO C50, COMMENTS C40,
//                                   INDENTLEVE N5, FILENAME C254, ATTR N4
// The FILENAME tag indexes LEFT(FILENAME,kFileNameKeyLength); searches still compare the whole
// field and return whole-name order.
//
// Life cycle: a command opens the catalogue, works and closes it; between commands nothing is
// open and no lock is held. OpenCatalogue takes the lock (exclusive for writers, shared for
// readers, 5 s wait) and holds it until CloseCatalogue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"
#include "store/CatalogueLock.h"
#include "store/DbfDate.h"
#include "store/WorkArea.h"

namespace zenolt {

// The database object: alias, driver and parameters ("path=" + data directory).
struct TDatabase {
    std::string alias = "ZNDataBase";
    std::string driver = "STANDARD";
    std::vector<std::string> params;
};

// The values of one Files record (RECNUM stays empty).
struct FileRecord {
    std::string diskname;
    int64_t size = 0;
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

// One Disks record as the command line lists it.
struct DiskSummary {
    std::string diskname;
    std::string boxname;
    std::string comment;
    int64_t freespace = 0;
    DbfDate entrydate;
    DbfDate updatedate;
    int disktype = 0;
    bool deleted = false;
};

enum class CatalogueAccess { kRead, kWrite };

class TDataModule1 {
public:
    static constexpr const char* kCouldNotFindMessage =
        "Could not find the Database\n\rPlease Help";
    static constexpr const char* kDataFileFilter = "Quenmar Data|*.dbf";
    static constexpr int kFileNameKeyLength = 40;

    // Shows kCouldNotFindMessage, then the file choice (kDataFileFilter). Sets *chosen_file to
    // the chosen table file, or leaves it as it was when the user cancels. Returns false to give
    // up (OpenCatalogue then throws the message). Called without any lock held.
    using RecoveryCallback = std::function<bool(std::string* chosen_file)>;

    TDataModule1();
    ~TDataModule1();  // closes whatever is open

    // $XDG_DATA_HOME/Brennick, or ~/.local/share/Brennick.
    static std::string DefaultInstallDir();
    // The built-in path parameter value: DefaultInstallDir() + "/data/".
    static std::string BuiltInDataDir();

    TDatabase Database1;
    // Clears the parameters and adds "path=" + dir (the drive selection does this).
    void SetPathParameter(const std::string& dir);
    std::string DataDir() const;  // the "path=" parameter's value (any case of "path=")

    void SetRecoveryCallback(RecoveryCallback callback) { recovery_ = std::move(callback); }
    void SetLockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }
    // The file layer the catalogue's files and lock go through (Env::Default() unless set; set
    // it while the catalogue is closed; env must outlive the module).
    void SetEnv(Env& env) { env_ = &env; }

    // Creates the three empty tables with their indexes in data_dir (the first-start filling of
    // an install directory). Tables that exist are left alone.
    static Status CreateEmptyTables(const std::string& data_dir);
    static Status CreateEmptyTablesOn(Env& env, const std::string& data_dir);  // through env

    // ---- the operations
    // Opens Boxes, Disks, Files with orders BOXNAME, DISKNAME, DISKNAME. A missing table runs
    // the recovery loop; a locked catalogue (Busy) or a damaged table (Corruption) is thrown as
    // it is. Opening while open does nothing.
    void OpenCatalogue(CatalogueAccess access = CatalogueAccess::kWrite);
    void CloseCatalogue();  // flushes, closes, releases the lock; a pending record is discarded
    bool IsOpen() const;

    // Opens and restricts DiskArea and FileArea to the disk (title compared as stored). The
    // selection hides records marked as deleted (a label never lists them); counts still see
    // them.
    void SelectDisk(std::string_view title, CatalogueAccess access = CatalogueAccess::kRead);
    void ClearSelection();  // lifts the queries, shows marked records again, closes
    // Marks the disk and its files, packs both tables, closes. Nothing happens to other disks.
    void DeleteDisk(std::string_view title);

    // With the catalogue open: positions DiskArea on the disk (title compared as stored).
    bool FindDisk(std::string_view title);
    void AddDiskRecord(std::string_view diskname, std::string_view boxname,
                       std::string_view comment, int64_t freespace, const DbfDate& entrydate,
                       const DbfDate& updatedate, std::string_view memo, int disktype);
    // Opens, finds the disk, replaces comment, box, memo, and the label bitmap when given,
    // closes. Returns false (changing nothing) when the disk is not there.
    bool UpdateDiskDescription(std::string_view title, std::string_view comment,
                               std::string_view boxname, std::string_view memo,
                               const std::optional<std::string>& graphic);
    void AddFileRecord(const FileRecord& record);

    uint32_t DiskCount();  // physical record counts
    uint32_t FileCount();
    std::vector<std::string> ListBoxes();  // BOXNAME order, marked records left out

    // FileArea ordered by FILENAME, query FILENAME ="text", marked records hidden.
    void FindFilesByName(std::string_view text);
    void ClearFileSearch();  // query lifted, order DISKNAME, marked records shown again

    // ---- for the command line (each opens and closes the catalogue itself)
    void AddBox(std::string_view name);     // no second box of the same name
    bool RemoveBox(std::string_view name);  // false when there is none
    std::vector<DiskSummary> ListDisks();   // DISKNAME order, marked records left out

    TWorkArea BoxArea{"Boxes"};
    TWorkArea DiskArea{"Disks"};
    TWorkArea FileArea{"Files"};

private:
    Status TryOpen(CatalogueAccess access);

    RecoveryCallback recovery_;
    Env* env_ = &Env::Default();
    std::chrono::milliseconds lock_wait_ = CatalogueLock::kDefaultWait;
    std::unique_ptr<CatalogueLock> lock_;
};

// Takes the catalogue for one edit: opens it for writing (unless already open for writing) and
// closes it again on destruction when it opened it. The search window stores each edit under one.
class CatalogueWriteGuard {
public:
    explicit CatalogueWriteGuard(TDataModule1& module);
    ~CatalogueWriteGuard();
    CatalogueWriteGuard(const CatalogueWriteGuard&) = delete;
    CatalogueWriteGuard& operator=(const CatalogueWriteGuard&) = delete;

private:
    TDataModule1& module_;
    bool opened_ = false;
};

// Selects a disk for as long as it lives (SelectDisk), then lifts the selection and closes the
// catalogue (ClearSelection). When that fails the catalogue is only closed: the error of what
// ran under the selection is the one to report. A label is printed under one.
class DiskSelection {
public:
    DiskSelection(TDataModule1& module, std::string_view title);
    ~DiskSelection();
    DiskSelection(const DiskSelection&) = delete;
    DiskSelection& operator=(const DiskSelection&) = delete;

private:
    TDataModule1& module_;
};

}  // namespace zenolt
