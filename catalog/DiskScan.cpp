#include "catalog/DiskScan.h"

#include "catalog/DiskTitle.h"
#include "catalog/WalkAhead.h"
#include "catalog/archive/ArchiveReader.h"
#include "icons/IcoBmp.h"
#include "icons/TIcon.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

// The components of a path relative to the root ("DOCS/SUB/" -> DOCS, SUB).
std::vector<std::string_view> Components(std::string_view rel) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start < rel.size()) {
        size_t slash = rel.find('/', start);
        if (slash == std::string_view::npos) slash = rel.size();
        if (slash > start) parts.push_back(rel.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// A name as valid UTF-8: its valid sequences kept, each stray byte as its Windows-1252
// character, so readers of the tables as UTF-8 never meet a broken record.
std::string NameAsUtf8(std::string_view name) {
    if (IsValidUtf8(name)) return std::string(name);
    std::string out;
    out.reserve(name.size() + 8);
    for (size_t i = 0; i < name.size();) {
        const auto lead = static_cast<unsigned char>(name[i]);
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (i + length <= name.size() && IsValidUtf8(name.substr(i, length))) {
            out.append(name.substr(i, length));
            i += length;
        } else {
            out += Cp1252ToUtf8(name.substr(i, 1));
            ++i;
        }
    }
    return out;
}

DbfDate ToDbfDate(const CalendarDate& date) {
    if (date.empty()) return {};
    return {date.year, date.month, date.day};
}

// 41000 as "41,000".
std::string Grouped(uint64_t n) {
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
}

// The extension of a path's last component ("docs.v2/read.me" -> "me"; a directory "a.d/" has
// none), lower case.
std::string LastExtension(std::string_view path) {
    if (!path.empty() && path.back() == '/') return {};
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos) path = path.substr(slash + 1);
    return LowerExtension(std::string(path));
}

}  // namespace

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot + 1));
}

TDiskScan::TDiskScan(Catalogue& data, MessageService& messages, DriveService& drives, Clock& clock,
                     FileSystem& file_system)
    : data_(data),
      messages_(messages),
      drives_(drives),
      clock_(clock),
      file_system_(file_system),
      FileIterator1(file_system) {
    FileIterator1.OnProcessDir = [this](const std::string& dir) { FileIterator1ProcessDir(dir); };
    FileIterator1.OnFoundFile = [this](const std::string& path, const DirEntry& entry) {
        FileIterator1FoundFile(path, entry);
    };
}

CatalogueResult TDiskScan::CatalogueDisk(const CatalogueRequest& request) {
    if (request.root.empty()) {
        throw ZenoltError(Status::InvalidArgument("No disk is mounted in the drive"));
    }
    root_ = request.root;
    if (root_.back() != '/') root_ += '/';
    // A disk that cannot be read is not catalogued as an empty one, nor replaces a stored disk.
    {
        FileSystem::Handle handle = -1;
        Status status = file_system_.OpenDir(root_, &handle);
        if (status.ok()) {
            std::vector<DirEntry> entries;
            status = file_system_.ListDir(handle, &entries);
            file_system_.CloseDir(handle);
        }
        if (!status.ok()) {
            throw ZenoltError(
                Status::IoError("Cannot read the disk at " + root_ + ": " + status.message()));
        }
    }

    // The title is decided under the write lock that stores the disk, so two commands never
    // both store it; the question waits for the user without the catalogue (and its lock) held,
    // and the title is looked up again once it is answered.
    CatalogueWriter catalogue;
    for (bool overwrite = false;;) {
        catalogue = data_.Write();
        if (!catalogue.Disk(request.title).has_value()) break;
        if (overwrite) {
            catalogue.DeleteDisk(request.title);
            break;
        }
        catalogue.Close();
        if (!messages_.Confirm("Confirm", kOverwriteQuestion)) return CatalogueResult::kKept;
        overwrite = true;
    }

    // On an error the records stored so far stay (the handle closes as it unwinds).
    if (request.write_title) WriteDiskTitle(root_, request.title, messages_);
    const DbfDate today = ToDbfDate(clock_.Today());
    DiskRow disk;
    disk.diskname = request.title;
    disk.boxname = request.box;
    disk.comment = request.comment == kCommentPlaceholder ? std::string() : request.comment;
    disk.freespace = request.free_space ? *request.free_space : drives_.FreeSpace(root_);
    disk.entrydate = today;
    disk.updatedate = today;
    disk.memo = request.memo;
    disk.disktype = int(request.disk_kind);
    if (request.icon != nullptr && !request.icon->Empty()) {
        TIcoBmp converter;
        std::string bitmap;
        if (converter.ConvertIcon(*request.icon, &bitmap)) disk.graphic = std::move(bitmap);
    }
    catalogue.AddDisk(disk);
    // Durable before any file record: after a crash during the walk, every file record stored
    // belongs to a listed disk.
    catalogue.Flush(true);

    ScanSubdirsOnly = request.subdirs_only;
    record_counter_ = 0;
    record_ = FileRecord{};
    record_.diskname = request.title;
    record_.boxname = request.box;
    ScanArchives = request.include_archives;
    archive_limits_ = request.archive_limits;
    last_report_ = clock_.Steady();
    last_note_ = last_report_;
    file_dir_.clear();
    files_ = &catalogue;
    struct Detach {
        CatalogueWriter** files;
        ~Detach() { *files = nullptr; }
    } detach{&files_};
    // The walk reads on while the records of what it found are stored.
    RunWalkAhead(FileIterator1, "*.*", root_);
    Report(FileIterator1.CurDir(), true);
    catalogue.Close();
    if (!FileIterator1.ReadError().ok()) {
        throw ZenoltError(Status::IoError("Could not read the directory " +
                                          FileIterator1.ReadErrorDir() + ": " +
                                          FileIterator1.ReadError().message()));
    }
    return CatalogueResult::kCatalogued;
}

void TDiskScan::StoreRecord() {
    ++record_counter_;
    record_.treeposition = record_counter_;
    files_->AddFile(record_);
}

void TDiskScan::Report(std::string_view dir, bool force) {
    if (!observer_ && files_ == nullptr) return;
    const auto now = clock_.Steady();
    // What a command waiting for the catalogue is told: once a second, not per record.
    if (!force && files_ != nullptr && now - last_note_ >= kNoteInterval) {
        last_note_ = now;
        files_->SetActivity("cataloguing \"" + record_.diskname + "\", " +
                            Grouped(record_counter_) + " entries so far");
    }
    if (!observer_) return;
    if (!force && now - last_report_ < kProgressInterval) return;
    last_report_ = now;
    observer_(ScanProgress{record_counter_, std::string(dir)});
}

void TDiskScan::FileIterator1ProcessDir(const std::string& dir) {
    const std::vector<std::string_view> parts =
        Components(std::string_view(dir).substr(std::min(root_.size(), dir.size())));
    FileRecord& r = record_;
    r.filename = "\\";
    if (!parts.empty()) r.filename += Capitalize(NameAsUtf8(parts.back()));
    r.attr = kAttrDirectory;
    r.type = "Sub";
    r.indentlevel = int(parts.size()) + 1;
    r.subdirectory = "\\";
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        r.subdirectory.append(NameAsUtf8(parts[i]));
        r.subdirectory += '\\';
    }
    // A directory has no size and no date: both stay blank.
    r.size.reset();
    r.datetime = DbfDate{};
    r.comments.clear();
    StoreRecord();
    Report(dir, false);
}

void TDiskScan::FileIterator1FoundFile(const std::string& path, const DirEntry& entry) {
    if (ScanSubdirsOnly) return;
    const size_t slash = path.rfind('/');
    const std::string_view dir_part = std::string_view(path).substr(0, slash + 1);
    if (dir_part != file_dir_) {
        // Files come directory by directory: the stored path is made once per directory.
        file_dir_ = dir_part;
        const std::vector<std::string_view> parts =
            Components(dir_part.substr(std::min(root_.size(), dir_part.size())));
        file_subdir_ = "\\";
        for (std::string_view part : parts) {
            file_subdir_ += AsciiUpper(NameAsUtf8(part));
            file_subdir_ += '\\';
        }
        file_indent_ = int64_t(parts.size()) + 1;
    }
    const std::string& subdir = file_subdir_;
    const std::string name = NameAsUtf8(entry.name);
    const std::string file_name = Capitalize(name);

    FileRecord& r = record_;
    r.filename = file_name;
    r.datetime = ToDbfDate(ToLocalDateTime(entry.mtime).date);
    r.size = entry.size;
    r.type = LowerExtension(name);
    r.indentlevel = int(file_indent_);
    r.attr = entry.attributes;
    r.subdirectory = subdir;
    r.comments.clear();
    StoreRecord();

    if (ScanArchives &&
        (ArchiveKindForName(entry.name) != kArchiveNone || HasModernArchiveName(entry.name))) {
        int kind = kArchiveNone;
        archive_items_.clear();
        // Through the file system, so the entries of a disk image are read like a disk's files.
        if (std::unique_ptr<ByteSource> bytes = file_system_.OpenFile(path)) {
            kind = ArchiveKindOf(entry.name, *bytes);
            ReadArchiveFrom(*bytes, kind, entry.name, &messages_, &archive_items_, archive_limits_);
        }
        for (const TArchiveObject& item : archive_items_) {
            r.filename = Capitalize(item.name);
            // Not a real date (an all-zero one, say): stored empty, the scan goes on.
            r.datetime = ToDbfDate(item.Date());
            r.size = static_cast<int64_t>(item.size);
            r.type = kind == kArchiveModern ? LastExtension(item.name) : LowerExtension(item.name);
            r.indentlevel = 1;
            r.attr = item.attr;
            r.subdirectory = "\\";
            r.comments = "Archived within " + file_name + " " + item.comment;
            StoreRecord();
        }
        archive_items_.clear();
    }
    Report(dir_part, false);
}

}  // namespace zenolt
