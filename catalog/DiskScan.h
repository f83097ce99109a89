#pragma once
// CatalogueDisk: catalogues the disk mounted at a root under a title. In order:
//   1. open the catalogue; if the title is stored, ask "Disk Title Exists, Overwrite?" (with no
//      lock held while the question waits); No leaves everything as it was, Yes deletes the disk
//      with its file records;
//   2. write the title file if asked (a failure shows its message and the scan goes on);
//   3. store the disk record at once (a comment equal to the placeholder "Disk Comments" is
//      stored empty; free space 64-bit, -1 when unknown; ENTRYDATE and UPDATEDATE today), with
//      the label icon converted to DISKGRAPHI when the icon converts;
//   4. walk the root: one Files record per directory, and unless "subdirectories only" one per
//      file, each followed by its archive's entries when archives are included;
//   5. close the catalogue (also when the walk fails: the records stored so far stay).
// During the walk the catalogue lock's note says what is catalogued and how far it got.
//
// Stored forms (paths relative to the root, "\" separators, names split on "/" only):
//   directory  FILENAME "\" + Capitalize(name) ("\" for the root), TYPE "Sub", ATTR 16,
//              SUBDIRECTO the parent's path as stored on the disk ("\DOCS\"; "\" for the root and
//              its subdirectories), SIZE and DATETIME empty
//   file       FILENAME Capitalize(name), SIZE 64-bit, DATETIME local date of the modification
//              time, TYPE lower-case extension (cut by the field), ATTR the DOS attributes,
//              SUBDIRECTO the upper-case directory path ("\DOCS\SUB\")
//   archive    FILENAME Capitalize(entry), DATETIME its packed date (empty when not a real
//              date), SIZE, TYPE, INDENTLEVE 1, ATTR the entry's, SUBDIRECTO "\",
//              COMMENTS "Archived within " + Capitalize(archive name) + " " + entry comment;
//              an entry of the later formats (tar, 7z, ...) keeps its whole path inside the
//              archive ("Docs/readme.txt") and its TYPE is its last component's extension
// INDENTLEVE is 1 + the depth below the root (the root and its files 1, a first-level
// directory and its files 2); TREEPOSITI numbers one disk's records 1, 2, 3, ... in walk order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "catalog/FileIterator.h"
#include "catalog/archive/LibArchiveReader.h"
#include "catalog/archive/TArchiveObject.h"
#include "platform/Clock.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/MessageService.h"
#include "store/Catalogue.h"

namespace zenolt {

class TIcon;

inline constexpr const char* kOverwriteQuestion = "Disk Title Exists, Overwrite?";
inline constexpr const char* kCommentPlaceholder = "Disk Comments";

struct CatalogueRequest {
    std::string root;  // the mounted root with a trailing "/"; empty: nothing mounted
    std::string title;
    std::string comment;
    std::string box;
    std::string memo;
    const TIcon* icon = nullptr;  // the label icon; null or empty: no DISKGRAPHI
    bool subdirs_only = false;
    bool write_title = false;
    bool include_archives = true;
    DriveKind disk_kind = dkZip;         // stored as its number in DISKTYPE
    ModernArchiveLimits archive_limits;  // tar, 7z, RAR ... through libarchive
    // The stored free space; empty: the drive service's figure for the root.
    std::optional<int64_t> free_space;
};

enum class CatalogueResult {
    kCatalogued,  // the disk's records were stored
    kKept,        // the title was stored and the overwrite question was answered No
};

// Entries recorded so far and the directory being read.
struct ScanProgress {
    uint64_t entries = 0;
    std::string dir;
};
using ScanObserver = std::function<void(const ScanProgress&)>;

class TDiskScan {
public:
    static constexpr std::chrono::milliseconds kProgressInterval{100};
    // How often the walk renews the catalogue lock's note (CatalogueWriter::SetActivity).
    static constexpr std::chrono::milliseconds kNoteInterval{1000};

    TDiskScan(Catalogue& data, MessageService& messages, DriveService& drives,
              Clock& clock = DefaultClock(), FileSystem& file_system = DefaultFileSystem());

    // Progress reports during the walk, at most one per kProgressInterval.
    void SetObserver(ScanObserver observer) { observer_ = std::move(observer); }

    // Throws ZenoltError for an empty root, a root that cannot be read (before anything is
    // stored or asked), a directory that could not be read for a reason other than a refused
    // permission (after the walk: what was stored stays) and catalogue errors (the catalogue is
    // closed).
    CatalogueResult CatalogueDisk(const CatalogueRequest& request);

    // The walker's handlers.
    void FileIterator1ProcessDir(const std::string& dir);
    void FileIterator1FoundFile(const std::string& path, const DirEntry& entry);

    // Scan state of the last walk.
    uint32_t RecordCounter() const { return record_counter_; }

private:
    void StoreRecord();  // record_ as the disk's next file record
    void Report(std::string_view dir, bool force);

    Catalogue& data_;
    MessageService& messages_;
    DriveService& drives_;
    Clock& clock_;
    FileSystem& file_system_;
    TFileIterator FileIterator1;
    ScanObserver observer_;
    std::chrono::steady_clock::time_point last_report_{};
    std::chrono::steady_clock::time_point last_note_{};

    std::string root_;
    CatalogueWriter* files_ = nullptr;  // the catalogue while the walk stores records
    FileRecord record_;                 // reused: its strings keep their room
    bool ScanSubdirsOnly = false;
    bool ScanArchives = false;
    ModernArchiveLimits archive_limits_;
    std::vector<TArchiveObject> archive_items_;  // reused between archives
    uint32_t record_counter_ = 0;

    // The directory of the last file and its stored forms.
    std::string file_dir_;
    std::string file_subdir_;
    int64_t file_indent_ = 1;
};

// Extension of a file name without its dot, lower case; empty without a dot.
std::string LowerExtension(const std::string& name);

}  // namespace zenolt
