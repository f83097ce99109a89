#pragma once
// DiskContents: one catalogued disk as folders and entries, read from the disk's DISKNAME range of
// Files (never the whole table) and held in memory, so the catalogue is closed again while the
// user looks.
//
// How the stored records are put back into a tree (see catalog/DiskScan.h for the stored forms):
//   - a folder record has TYPE "Sub" or ATTR 16 and FILENAME "\" + name ("\" is the root); its
//     key is the upper-case SUBDIRECTO + upper-case name + "\", cut to the SUBDIRECTO field as a
//     file record's SUBDIRECTO is cut;
//   - a file belongs to the folder whose key equals its SUBDIRECTO; when cut keys collide, to the
//     latest such folder in walk order (files follow their folder's record); with none, to the
//     root;
//   - an archive entry (COMMENTS "Archived within " + archive name) belongs to the file record
//     before it in walk order, when that is its archive.
// Marked records are left out. Plain C++: the bench and the command line can use it too.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/Catalogue.h"

namespace zenolt::browse {

struct DiskEntry {
    uint32_t recno = 0;
    std::string name;  // as stored ("Readme.txt"; a folder's without its "\")
    std::optional<int64_t> size;
    DbfDate date;
    int attr = 0;
    std::string comments;
    int folder = 0;           // the folder it is listed in
    int archive = -1;         // for an archive entry: the entry of its archive
    int as_folder = -1;       // for a folder's own entry: that folder
    std::vector<int> inside;  // for an archive: its entries

    bool IsFolder() const { return as_folder >= 0; }
    bool IsArchived() const { return archive >= 0; }
};

struct DiskFolder {
    std::string name;  // "" for the root
    std::string path;  // "\Docs\Sub\" as the folder records spell it; "\" for the root
    int parent = -1;
    int entry = -1;  // its entry in the parent's list; -1 for the root
    std::vector<int> folders;
    std::vector<int> entries;  // subfolders' entries and files, in walk order; no archive entries
};

class DiskContents {
public:
    // Reads the disk's records through an open reader; an empty result when there are none.
    // expected: the disk's entry count when known (room is made once).
    static DiskContents Read(CatalogueReader& catalogue, std::string_view title,
                             size_t expected = 0);
    // Builds from records in walk order (tests, and Read itself).
    void Add(uint32_t recno, const FileRecord& record);

    const std::string& title() const { return title_; }
    const std::vector<DiskFolder>& folders() const { return folders_; }
    const std::vector<DiskEntry>& entries() const { return entries_; }
    const DiskFolder& root() const { return folders_.front(); }
    size_t EntryCount() const { return entries_.size(); }
    // Records read, the root's own included: the disk's entry count as the tree and `disks`
    // show it.
    size_t RecordCount() const { return records_; }

    // The path of an entry on the disk: "\Docs\Readme.txt"; an archive entry's below its
    // archive ("\Docs\Old.zip\Inner.txt").
    std::string PathOf(int entry) const;
    // The entry with this record number, or -1.
    int EntryOfRecNo(uint32_t recno) const;
    // The folder whose key (upper-case path, as SUBDIRECTO holds it) is subdirectory, or -1.
    int FolderOfSubdirectory(std::string_view subdirectory) const;

    DiskContents();

private:
    int AddFolder(const std::string& name, const std::string& parent_path, int parent);

    std::string title_;
    std::vector<DiskFolder> folders_;
    std::vector<DiskEntry> entries_;
    std::unordered_map<std::string, int> keys_;  // folder key -> the latest folder with it
    int last_file_ = -1;                         // the latest file entry (archive candidate)
    std::string last_subdirectory_;              // files come folder by folder: one lookup each
    int last_folder_ = 0;
    bool folder_known_ = false;
    size_t records_ = 0;
};

inline constexpr const char* kArchivedWithin = "Archived within ";

// The disk's entries (marked records left out), counted through its DISKNAME range.
uint32_t CountDiskEntries(CatalogueReader& catalogue, std::string_view title);

// The DOS attributes as letters ("RHSA", "D" for a folder); "-" for none.
std::string AttributeLetters(int attr);
// A size for people: "0 B", "812 B", "1.5 KB", "12 MB", "3.2 GB".
std::string SizeWithUnits(int64_t bytes);

}  // namespace zenolt::browse
