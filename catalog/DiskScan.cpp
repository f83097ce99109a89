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

DbfDate ToDbfDate(const CalendarDate& date) {
    if (date.empty()) return {};
    return {date.year, date.month, date.day};
}

}  // namespace

std::string LowerExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : AsciiLower(name.substr(dot + 1));
}

TDiskScan::TDiskScan(TDataModule1& data, MessageService& messages, DriveService& drives,
                     Clock& clock, FileSystem& file_system)
    : data_(data), messages_(messages), drives_(drives), clock_(clock), FileIterator1(file_system) {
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

    // The question waits for the user without the catalogue (and its lock) held.
    data_.OpenCatalogue(CatalogueAccess::kRead);
    const bool exists = data_.FindDisk(request.title);
    data_.CloseCatalogue();
    if (exists) {
        if (!messages_.Confirm("Confirm", kOverwriteQuestion)) return CatalogueResult::kKept;
        data_.DeleteDisk(request.title);
    }

    data_.OpenCatalogue(CatalogueAccess::kWrite);
    try {
        if (request.write_title) WriteDiskTitle(root_, request.title, messages_);
        const std::string comment =
            request.comment == kCommentPlaceholder ? std::string() : request.comment;
        const DbfDate today = ToDbfDate(clock_.Today());
        data_.AddDiskRecord(request.title, request.box, comment, drives_.FreeSpace(root_), today,
                            today, request.memo, int(request.disk_kind));
        if (request.icon != nullptr && !request.icon->Empty()) {
            TIcoBmp converter;
            std::string bitmap;
            if (converter.ConvertIcon(*request.icon, &bitmap)) {
                data_.DiskArea.SetMemo("DISKGRAPHI", bitmap, true);
                ThrowIfError(data_.DiskArea.Post());
            }
        }

        ScanSubdirsOnly = request.subdirs_only;
        record_counter_ = 0;
        ScanDiskName = request.title;
        ScanBoxName = request.box;
        ScanArchives = request.include_archives;
        last_report_ = clock_.Steady();
        file_dir_.clear();
        // The walk reads on while the records of what it found are stored.
        RunWalkAhead(FileIterator1, "*.*", root_);
        Report(FileIterator1.CurDir(), true);
    } catch (...) {
        // The records stored so far stay; the first error is the one reported.
        try {
            data_.CloseCatalogue();
        } catch (...) {
        }
        throw;
    }
    data_.CloseCatalogue();
    return CatalogueResult::kCatalogued;
}

void TDiskScan::StartRecord() {
    ++record_counter_;
    ThrowIfError(data_.FileArea.Append());
    TWorkArea& files = data_.FileArea;
    files.SetString("DISKNAME", ScanDiskName);
    files.SetString("BOXNAME", ScanBoxName);
    files.SetInt("TREEPOSITI", record_counter_);
}

void TDiskScan::Report(std::string_view dir, bool force) {
    if (!observer_) return;
    const auto now = clock_.Steady();
    if (!force && now - last_report_ < kProgressInterval) return;
    last_report_ = now;
    observer_(ScanProgress{record_counter_, std::string(dir)});
}

void TDiskScan::FileIterator1ProcessDir(const std::string& dir) {
    const std::vector<std::string_view> parts =
        Components(std::string_view(dir).substr(std::min(root_.size(), dir.size())));
    StartRecord();
    TWorkArea& files = data_.FileArea;
    files.SetString("FILENAME", "\\" + (parts.empty() ? std::string() : Capitalize(parts.back())));
    files.SetInt("ATTR", kAttrDirectory);
    files.SetString("TYPE", "Sub");
    files.SetInt("INDENTLEVE", int64_t(parts.size()) + 1);
    std::string parent = "\\";
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent.append(parts[i]);
        parent += '\\';
    }
    files.SetString("SUBDIRECTO", parent);
    // SIZE and DATETIME stay as Append left them: blank.
    ThrowIfError(files.Post());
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
            file_subdir_ += AsciiUpper(part);
            file_subdir_ += '\\';
        }
        file_indent_ = int64_t(parts.size()) + 1;
    }
    const std::string& subdir = file_subdir_;
    const std::string file_name = Capitalize(entry.name);

    StartRecord();
    TWorkArea& files = data_.FileArea;
    files.SetString("FILENAME", file_name);
    files.SetDate("DATETIME", ToDbfDate(ToLocalDateTime(entry.mtime).date));
    files.SetInt("SIZE", entry.size);
    files.SetString("TYPE", LowerExtension(entry.name));
    files.SetInt("INDENTLEVE", file_indent_);
    files.SetInt("ATTR", entry.attributes);
    files.SetString("SUBDIRECTO", subdir);
    ThrowIfError(files.Post());

    if (ScanArchives) {
        const int kind = ArchiveKindForName(entry.name);
        if (kind != kArchiveNone) {
            for (const TArchiveObject& item : ReadArchive(path, kind, &messages_)) {
                StartRecord();
                files.SetString("FILENAME", Capitalize(item.name));
                // Not a real date (an all-zero one, say): stored empty, the scan goes on.
                files.SetDate("DATETIME", ToDbfDate(item.Date()));
                files.SetInt("SIZE", static_cast<int64_t>(item.size));
                files.SetString("TYPE", LowerExtension(item.name));
                files.SetInt("INDENTLEVE", 1);
                files.SetInt("ATTR", item.attr);
                files.SetString("SUBDIRECTO", "\\");
                files.SetString("COMMENTS", "Archived within " + file_name + " " + item.comment);
                ThrowIfError(files.Post());
            }
        }
    }
    Report(dir_part, false);
}

}  // namespace zenolt
