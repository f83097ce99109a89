#pragma once
// Finding catalogued entries by name, for the catalogue window and `zenolt find`, `duplicates`:
// a substring or wildcard search ignoring case (find/NameMatcher.h, find/CaseFold.h), with
// filters by kind, disk, box, size and date. The quick search (store/Catalogue.h FindFiles)
// stays as it is beside it.
//
// What an entry is, from its Files record:
//   folder    FILENAME "\" + name (the disk's root: "\" alone, name ""), ATTR has 16
//   archived  COMMENTS "Archived within ..."; its archive is the file record just before the
//             entries (the scan stores an archive's entries right after it)
//   file      everything else
// Records marked as deleted are never found. Results come in catalogue (record) order.
//
// Each call opens its own reading handle of the catalogue (shared lock) and closes it before it
// returns; nothing is held between calls. Searches go through the name index (a compact copy of
// the names beside the tables, find/NameIndexFormat.h), rebuilt when the table changed.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"
#include "store/DbfDate.h"

namespace zenolt {

class Catalogue;

namespace find {

enum EntryKind : unsigned {
    kFileEntry = 1,
    kFolderEntry = 2,
    kArchivedEntry = 4,
    kAllEntries = 7,
};

struct FindQuery {
    // Empty: every entry (the filters alone choose).
    std::string text;
    bool case_sensitive = false;
    // The whole name equals text (no substring). Wildcards always match the whole name.
    bool whole_name = false;
    enum class Wildcards { kAuto, kOn, kOff };
    Wildcards wildcards = Wildcards::kAuto;  // kAuto: when text holds `*` or `?`
    unsigned kinds = kAllEntries;            // EntryKind bits
    // Titles compared as stored (cut to the field, trailing blanks ignored).
    std::optional<std::string> disk;
    std::optional<std::string> box;
    // Inclusive bounds; an entry without a size or date (a folder) fails any bound on it.
    std::optional<int64_t> min_size;
    std::optional<int64_t> max_size;
    std::optional<DbfDate> after;   // dated on or after
    std::optional<DbfDate> before;  // dated on or before
};

struct FoundEntry {
    uint32_t recno = 0;  // the Files record
    EntryKind kind = kFileEntry;
    std::string disk;             // DISKNAME
    std::string box;              // the disk's box as its Disks record holds it
    std::string folder;           // SUBDIRECTO: "\", "\DOCS\"
    std::string name;             // FILENAME; a folder's without its leading "\"
    std::optional<int64_t> size;  // none for a folder
    DbfDate date;                 // empty when not known
    int attr = 0;                 // DOS attributes
    std::string archive;          // archived: the archive's path ("\DOCS\Arch.zip"); else empty
    std::string comments;         // COMMENTS as stored

    // Where the entry is on its disk: "\DOCS\Readme.txt", a folder "\DOCS\Sub", the root "\",
    // an archive entry "\DOCS\Arch.zip\One.txt".
    std::string Path() const;
};

// Names stored under the same name and size on more than one disk.
struct DuplicateGroup {
    std::string name;
    int64_t size = 0;
    std::vector<FoundEntry> entries;  // catalogue order
};

// Stops the walk when it returns false.
using FoundCallback = std::function<bool(const FoundEntry&)>;
using DuplicateCallback = std::function<bool(const DuplicateGroup&)>;

class CatalogueFinder {
public:
    // use_index false: every call walks the table itself (the model the index is tested
    // against). With the index (find/NameIndex.h), a call rebuilds it first when the table
    // changed since it was built; a count that needs nothing but the index takes no lock.
    explicit CatalogueFinder(Catalogue& catalogue, bool use_index = true);

    // Streams the matching entries in catalogue order until the callback says stop or cancel
    // becomes true (both give Ok). Catalogue errors come back as the Status.
    Status Find(const FindQuery& query, const FoundCallback& found,
                const std::atomic<bool>* cancel = nullptr);

    // How many entries Find would give.
    Status Count(const FindQuery& query, uint64_t* count,
                 const std::atomic<bool>* cancel = nullptr);

    // Files and archive entries of at least min_size bytes whose name and size occur on two or
    // more disks (names compared as stored), largest first, then by name.
    Status Duplicates(int64_t min_size, const DuplicateCallback& found,
                      const std::atomic<bool>* cancel = nullptr);

private:
    Catalogue& catalogue_;
    bool use_index_;
};

// An entry's kind from its record's fields.
EntryKind KindOf(std::string_view filename, int attr, std::string_view comments);

}  // namespace find
}  // namespace zenolt
