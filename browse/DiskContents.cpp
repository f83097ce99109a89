/*
 * Turns the file records of one catalogued disk into a tree in memory: folders, the entries in
 * each folder, and the entries stored inside archive files. Read streams a table cursor row by row
 * into Add, and Add depends on row order. A folder's record must come before any row that names it
 * through its subdirectory, and archive members must directly follow their archive. Folder paths
 * are looked up by keys made the way the stored SUBDIRECTO field holds them. Folder 0 is the root,
 * made by the constructor, and any folder that cannot be found falls back to it.
 */
#include "browse/DiskContents.h"

#include <cstdio>

#include "platform/Text.h"
#include "store/CatalogueSchema.h"

namespace zenolt::browse {

namespace {

// The attribute bit that marks a directory; a record with it set (or type "Sub") and a leading
// backslash counts as a folder.
constexpr int kAttrDirectory = 16;

// A key as a file record's SUBDIRECTO would hold it: upper case, cut to the field.
std::string StoredKey(std::string_view path) {
    const std::string upper = AsciiUpper(path);
    return std::string(CutUtf8ToBytes(upper, size_t(Column(FileColumn::kSubdirectory).width)));
}

bool IsFolderRecord(const FileRecord& r) {
    return !r.filename.empty() && r.filename.front() == '\\' &&
           (r.type == "Sub" || (r.attr & kAttrDirectory) != 0);
}

}  // namespace

// The root folder has index 0, path "\" and no parent (-1). Its key is never put in keys_.
DiskContents::DiskContents() { folders_.push_back(DiskFolder{"", "\\", -1, -1, {}, {}}); }

DiskContents DiskContents::Read(CatalogueReader& catalogue, std::string_view title,
                                size_t expected) {
    DiskContents contents;
    contents.title_ = std::string(title);
    contents.entries_.reserve(expected);
    // Only the columns the tree needs: a disk of 55,000 entries is read while the user waits.
    FileRecord record;
    for (TableCursor f = catalogue.DiskFiles(title); !f.Eof(); f.Next()) {
        record.filename = f.Text(FileColumn::kFileName);
        record.subdirectory = f.Text(FileColumn::kSubdirectory);
        record.comments = f.Text(FileColumn::kComments);
        record.type = f.Text(FileColumn::kType);
        record.size = f.IsBlank(FileColumn::kSize)
                          ? std::nullopt
                          : std::optional<int64_t>(f.Int(FileColumn::kSize));
        record.datetime = f.Date(FileColumn::kDateTime);
        record.attr = int(f.Int(FileColumn::kAttr));
        contents.Add(f.RecNo(), record);
    }
    return contents;
}

// The path is built from the parent folder's path, for example "\DOCS\" plus "OLD" gives
// "\DOCS\OLD\". The key comes from the record's own subdirectory text, so it matches how later
// rows spell it.
int DiskContents::AddFolder(const std::string& name, const std::string& parent_path, int parent) {
    const int folder = int(folders_.size());
    folders_.push_back(
        DiskFolder{name, folders_[size_t(parent)].path + name + "\\", parent, -1, {}, {}});
    folders_[size_t(parent)].folders.push_back(folder);
    keys_[StoredKey(parent_path + name + "\\")] = folder;
    return folder;
}

void DiskContents::Add(uint32_t recno, const FileRecord& r) {
    ++records_;
    if (IsFolderRecord(r)) {
        last_file_ = -1;
        // Resetting last_file_ stops an archive-member row after this folder from attaching to a
        // file listed before it.
        folder_known_ = false;           // a later file may name this folder by a key seen before
        if (r.filename == "\\") return;  // the root's own record
        const std::string name = r.filename.substr(1);
        const std::string parent_key = StoredKey(r.subdirectory);
        const auto parent = keys_.find(parent_key);
        // When the parent's key is unknown, the folder is hung under the root.
        const int parent_folder = parent == keys_.end() ? 0 : parent->second;
        const int folder = AddFolder(name, r.subdirectory, parent_folder);
        DiskEntry entry;
        entry.recno = recno;
        entry.name = name;
        entry.date = r.datetime;
        entry.attr = r.attr;
        entry.comments = r.comments;
        // The folder appears twice: as an entry in its parent's list, and as a folder whose entry
        // field points back at that entry.
        entry.folder = parent_folder;
        entry.as_folder = folder;
        const int index = int(entries_.size());
        entries_.push_back(std::move(entry));
        folders_[size_t(folder)].entry = index;
        folders_[size_t(parent_folder)].entries.push_back(index);
        return;
    }
    DiskEntry entry;
    entry.recno = recno;
    entry.name = r.filename;
    entry.size = r.size;
    entry.date = r.datetime;
    entry.attr = r.attr;
    entry.comments = r.comments;
    const int index = int(entries_.size());
    // A row counts as an archive member only if it directly follows a file and its comment starts
    // with the archived-within marker.
    if (last_file_ >= 0 && r.comments.starts_with(kArchivedWithin)) {
        // The comment names the archive, cut to its field.
        const std::string expected =
            std::string(kArchivedWithin) + entries_[size_t(last_file_)].name + " ";
        const std::string_view cut = TrimTrailingBlanks(
            CutUtf8ToBytes(expected, size_t(Column(FileColumn::kComments).width)));
        if (r.comments.starts_with(cut)) {
            // A member takes its archive's folder but is listed only in the archive's inside list,
            // not the folder's. last_file_ stays on the archive, so the next members attach to it
            // too.
            entry.folder = entries_[size_t(last_file_)].folder;
            entry.archive = last_file_;
            entries_[size_t(last_file_)].inside.push_back(index);
            entries_.push_back(std::move(entry));
            return;
        }
    }
    // The folder lookup is cached while consecutive files share the same subdirectory text.
    if (!folder_known_ || r.subdirectory != last_subdirectory_) {
        folder_known_ = true;
        last_subdirectory_ = r.subdirectory;
        const auto folder = keys_.find(StoredKey(r.subdirectory));
        last_folder_ = folder == keys_.end() ? 0 : folder->second;
    }
    entry.folder = last_folder_;
    entries_.push_back(std::move(entry));
    folders_[size_t(last_folder_)].entries.push_back(index);
    // This file becomes the candidate archive for the rows that follow it.
    last_file_ = index;
}

// Archive members recurse through their archive, giving for example "\DOCS\A.ZIP\README.TXT". at()
// throws for an index out of range.
std::string DiskContents::PathOf(int index) const {
    const DiskEntry& e = entries_.at(size_t(index));
    if (e.IsArchived()) return PathOf(e.archive) + "\\" + e.name;
    return folders_[size_t(e.folder)].path + e.name;
}

// Returns -1 when no entry has that record number.
int DiskContents::EntryOfRecNo(uint32_t recno) const {
    // Record numbers grow in walk order for a disk catalogued in one go; search anyway.
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].recno == recno) return int(i);
    }
    return -1;
}

int DiskContents::FolderOfSubdirectory(std::string_view subdirectory) const {
    const auto folder = keys_.find(StoredKey(subdirectory));
    // The root's key "\" is not in keys_, so it is mapped to folder 0 here. Any other unknown
    // subdirectory gives -1.
    return folder == keys_.end() ? (StoredKey(subdirectory) == "\\" ? 0 : -1) : folder->second;
}

uint32_t CountDiskEntries(CatalogueReader& catalogue, std::string_view title) {
    uint32_t count = 0;
    // Walks every row of the disk only to count them.
    for (TableCursor f = catalogue.DiskFiles(title); !f.Eof(); f.Next()) ++count;
    return count;
}

// Each set bit adds its letter in the order D, R, H, S, A; an attribute value of 33 gives "RA",
// and 0 gives "-".
std::string AttributeLetters(int attr) {
    std::string letters;
    if (attr & 16) letters += 'D';
    if (attr & 1) letters += 'R';
    if (attr & 2) letters += 'H';
    if (attr & 4) letters += 'S';
    if (attr & 32) letters += 'A';
    return letters.empty() ? "-" : letters;
}

// Below 1024 the exact byte count is shown. Otherwise the value is divided by 1024 until it is
// under 1024 or reaches EB, with one decimal below 10. For example, 5,000,000 becomes 4882.8 KB,
// then 4.77 MB, shown as "4.8 MB".
std::string SizeWithUnits(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}

}  // namespace zenolt::browse
