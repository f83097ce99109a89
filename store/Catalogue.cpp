#include "store/Catalogue.h"

#include <cstdlib>

#include "platform/InstallDir.h"
#include "platform/Text.h"
#include "store/FileIo.h"

namespace zenolt {

namespace {

struct TableLayout {
    const char* file;
    std::vector<DbfField> fields;
    std::vector<TagSpec> tags;
};

std::vector<TableLayout> Layouts() {
    std::string filename_key =
        "LEFT(FILENAME," + std::to_string(TDataModule1::kFileNameKeyLength) + ")";
    return {
        {"Boxes.dbf",
         {CharField("BOXNAME", 25), LogicalField("ACTIVE"), LogicalField("MINIMIZED")},
         {{"BOXNAME", "BOXNAME"}}},
        {"Disks.dbf",
         {CharField("DISKNAME", 25), CharField("BOXNAME", 25), CharField("DISKCOMMEN", 40),
          NumField("FREESPACE", 20), DateField("ENTRYDATE"), DateField("UPDATEDATE"),
          MemoField("DISKMEMO"), NumField("DISKTYPE", 4), MemoField("DISKGRAPHI"),
          LogicalField("MARKED")},
         {{"DISKNAME", "DISKNAME"}}},
        {"Files.dbf",
         {NumField("RECNUM", 10), CharField("DISKNAME", 25), NumField("SIZE", 20),
          DateField("DATETIME"), CharField("TYPE", 4), CharField("BOXNAME", 25),
          NumField("TREEPOSITI", 10), CharField("SUBDIRECTO", 50), CharField("COMMENTS", 40),
          NumField("INDENTLEVE", 5), CharField("FILENAME", 254), NumField("ATTR", 4)},
         {{"DISKNAME", "DISKNAME"}, {"FILENAME", filename_key}}},
    };
}

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The table file in dir whose name matches file without regard to ASCII case ("" if none).
std::string FindTable(Env& env, const std::string& dir, const std::string& file) {
    std::string exact = dir + file;
    if (env.FileExists(exact)) return exact;
    std::vector<std::string> names;
    if (!env.GetChildren(dir, &names).ok()) return {};
    for (const std::string& name : names) {
        if (EqualsIgnoringAsciiCase(name, file)) return dir + name;
    }
    return {};
}

// Closes the catalogue when an operation leaves by an exception.
class CloseOnThrow {
public:
    explicit CloseOnThrow(TDataModule1& m) : m_(m), count_(std::uncaught_exceptions()) {}
    ~CloseOnThrow() {
        if (std::uncaught_exceptions() > count_) {
            try {
                m_.CloseCatalogue();
            } catch (...) {
            }
        }
    }

private:
    TDataModule1& m_;
    int count_;
};

}  // namespace

TDataModule1::TDataModule1() { SetPathParameter(BuiltInDataDir()); }

TDataModule1::~TDataModule1() {
    try {
        CloseCatalogue();
    } catch (...) {
    }
}

std::string TDataModule1::DefaultInstallDir() { return zenolt::DefaultInstallDir(); }

std::string TDataModule1::BuiltInDataDir() { return DefaultInstallDir() + "/data/"; }

void TDataModule1::SetPathParameter(const std::string& dir) {
    Database1.params.clear();
    Database1.params.push_back("path=" + dir);
}

std::string TDataModule1::DataDir() const {
    for (const std::string& p : Database1.params) {
        if (p.size() >= 5 && EqualsIgnoringAsciiCase(p.substr(0, 5), "path=")) return p.substr(5);
    }
    return BuiltInDataDir();
}

Status TDataModule1::CreateEmptyTables(const std::string& data_dir) {
    return CreateEmptyTablesOn(Env::Default(), data_dir);
}

Status TDataModule1::CreateEmptyTablesOn(Env& env, const std::string& data_dir) {
    std::string dir = WithSlash(data_dir);
    for (const TableLayout& layout : Layouts()) {
        std::string path = dir + layout.file;
        if (!FindTable(env, dir, layout.file).empty()) continue;
        Status s = DbfTable::Create(path, layout.fields, true, env);
        if (!s.ok()) return s;
        TWorkArea area(layout.file);
        s = area.Open(path, true, layout.tags, env);  // builds the empty index
        if (s.ok()) s = area.Close();
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

bool TDataModule1::IsOpen() const { return FileArea.IsOpen(); }

Status TDataModule1::TryOpen(CatalogueAccess access) {
    std::string dir = WithSlash(DataDir());
    auto layouts = Layouts();
    std::vector<std::string> paths;
    for (const TableLayout& layout : layouts) {
        std::string path = FindTable(*env_, dir, layout.file);
        if (path.empty()) return Status::NotFound(kCouldNotFindMessage);
        paths.push_back(path);
    }
    bool write = access == CatalogueAccess::kWrite;
    Status s = CatalogueLock::Acquire(
        dir, write ? CatalogueLock::Mode::kExclusive : CatalogueLock::Mode::kShared, lock_wait_,
        &lock_, *env_);
    if (!s.ok()) {
        if (s.kind() == Status::Kind::kNotFound) return Status::NotFound(kCouldNotFindMessage);
        return s;
    }
    TWorkArea* areas[3] = {&BoxArea, &DiskArea, &FileArea};
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (size_t i = 0; i < 3 && s.ok(); ++i) {
            s = areas[i]->Open(paths[i], write, layouts[i].tags, *env_);
            areas[i]->SetHideDeleted(false);
        }
        if (s.ok()) {
            s = BoxArea.SetOrder("BOXNAME");
            if (s.ok()) s = DiskArea.SetOrder("DISKNAME");
            if (s.ok()) s = FileArea.SetOrder("DISKNAME");
            if (s.ok()) s = BoxArea.GoTop();
            if (s.ok()) s = DiskArea.GoTop();
            if (s.ok()) s = FileArea.GoTop();
        }
        if (s.ok()) return s;
        for (TWorkArea* a : areas) (void)a->Close();
        if (write || s.kind() != Status::Kind::kCorruption) break;
        // A reader found a table to repair (someone died while writing, an index is gone or
        // damaged): try once more as the writer, which repairs it.
        lock_.reset();
        write = true;
        s = CatalogueLock::Acquire(dir, CatalogueLock::Mode::kExclusive, lock_wait_, &lock_, *env_);
        if (!s.ok()) break;
    }
    lock_.reset();
    if (s.kind() == Status::Kind::kNotFound) {
        // A table vanished between the check and the open: the recovery case too.
        return Status::NotFound(kCouldNotFindMessage);
    }
    return Status(s.kind() == Status::Kind::kCorruption
                      ? Status::Corruption("The catalogue in " + dir +
                                           " is damaged and cannot be read: " + s.message())
                      : s);
}

void TDataModule1::OpenCatalogue(CatalogueAccess access) {
    if (IsOpen()) {
        bool have_write = lock_ && lock_->mode() == CatalogueLock::Mode::kExclusive;
        if (access == CatalogueAccess::kRead || have_write) return;
        CloseCatalogue();
    }
    std::string chosen;
    for (;;) {
        Status s = TryOpen(access);
        if (s.ok()) return;
        if (s.kind() != Status::Kind::kNotFound || !recovery_) throw ZenoltError(s);
        if (!recovery_(&chosen)) throw ZenoltError(s);
        if (!chosen.empty()) {
            Database1.driver = "STANDARD";
            SetPathParameter(fileio::DirName(chosen) + "/");
        }
    }
}

void TDataModule1::CloseCatalogue() {
    Status first;
    for (TWorkArea* a : {&BoxArea, &DiskArea, &FileArea}) {
        Status s = a->Close();
        if (first.ok() && !s.ok()) first = s;
    }
    lock_.reset();
    ThrowIfError(first);
}

void TDataModule1::SelectDisk(std::string_view title, CatalogueAccess access) {
    OpenCatalogue(access);
    CloseOnThrow guard(*this);
    std::string q = TWorkArea::QuoteLiteral("DISKNAME", title);
    // What the user sees of a disk (its label) leaves out records marked as deleted.
    DiskArea.SetHideDeleted(true);
    FileArea.SetHideDeleted(true);
    ThrowIfError(DiskArea.Query(q));
    ThrowIfError(FileArea.Query(q));
}

void TDataModule1::ClearSelection() {
    if (IsOpen()) {
        DiskArea.SetHideDeleted(false);
        FileArea.SetHideDeleted(false);
        ThrowIfError(DiskArea.LiftQuery());
        ThrowIfError(FileArea.LiftQuery());
    }
    CloseCatalogue();
}

void TDataModule1::DeleteDisk(std::string_view title) {
    SelectDisk(title, CatalogueAccess::kWrite);
    CloseOnThrow guard(*this);
    for (TWorkArea* a : {&DiskArea, &FileArea}) {
        a->SetHideDeleted(false);  // the deletion walk sees marked records until the pack
        ThrowIfError(a->GoTop());
        while (!a->Eof()) {
            ThrowIfError(a->Delete());
            ThrowIfError(a->Skip());  // marked records stay in view, so nothing is skipped
        }
        ThrowIfError(a->LiftQuery());
        ThrowIfError(a->Pack());
    }
    ClearSelection();
}

bool TDataModule1::FindDisk(std::string_view title) {
    if (!IsOpen()) throw ZenoltError(Status::InvalidArgument("the catalogue is not open"));
    ThrowIfError(DiskArea.SetOrder("DISKNAME"));
    std::string key(TrimTrailingBlanks(CutUtf8ToBytes(title, 25)));
    key.resize(25, ' ');
    bool found = false;
    ThrowIfError(DiskArea.Seek(key, &found));
    return found;
}

void TDataModule1::AddDiskRecord(std::string_view diskname, std::string_view boxname,
                                 std::string_view comment, int64_t freespace,
                                 const DbfDate& entrydate, const DbfDate& updatedate,
                                 std::string_view memo, int disktype) {
    TWorkArea& a = DiskArea;
    ThrowIfError(a.Append());
    a.SetString("DISKNAME", diskname);
    a.SetString("BOXNAME", boxname);
    a.SetString("DISKCOMMEN", comment);
    a.SetInt("FREESPACE", freespace);
    a.SetDate("ENTRYDATE", entrydate);
    a.SetDate("UPDATEDATE", updatedate);
    a.SetMemo("DISKMEMO", memo);
    a.SetInt("DISKTYPE", disktype);
    ThrowIfError(a.Post());
}

bool TDataModule1::UpdateDiskDescription(std::string_view title, std::string_view comment,
                                         std::string_view boxname, std::string_view memo,
                                         const std::optional<std::string>& graphic) {
    OpenCatalogue(CatalogueAccess::kWrite);
    CloseOnThrow guard(*this);
    if (!FindDisk(title)) {
        CloseCatalogue();
        return false;
    }
    DiskArea.SetString("DISKCOMMEN", comment);
    DiskArea.SetString("BOXNAME", boxname);
    DiskArea.SetMemo("DISKMEMO", memo);
    if (graphic) DiskArea.SetMemo("DISKGRAPHI", *graphic, true);
    ThrowIfError(DiskArea.Post());
    CloseCatalogue();
    return true;
}

void TDataModule1::AddFileRecord(const FileRecord& r) {
    TWorkArea& a = FileArea;
    ThrowIfError(a.Append());
    a.SetString("DISKNAME", r.diskname);
    a.SetInt("SIZE", r.size);
    a.SetDate("DATETIME", r.datetime);
    a.SetString("TYPE", r.type);
    a.SetString("BOXNAME", r.boxname);
    a.SetInt("TREEPOSITI", r.treeposition);
    a.SetString("SUBDIRECTO", r.subdirectory);
    a.SetString("COMMENTS", r.comments);
    a.SetInt("INDENTLEVE", r.indentlevel);
    a.SetString("FILENAME", r.filename);
    a.SetInt("ATTR", r.attr);
    ThrowIfError(a.Post());
}

uint32_t TDataModule1::DiskCount() {
    if (IsOpen()) return DiskArea.RecCount();
    OpenCatalogue(CatalogueAccess::kRead);
    uint32_t n = DiskArea.RecCount();
    CloseCatalogue();
    return n;
}

uint32_t TDataModule1::FileCount() {
    if (IsOpen()) return FileArea.RecCount();
    OpenCatalogue(CatalogueAccess::kRead);
    uint32_t n = FileArea.RecCount();
    CloseCatalogue();
    return n;
}

std::vector<std::string> TDataModule1::ListBoxes() {
    bool opened = !IsOpen();
    if (opened) OpenCatalogue(CatalogueAccess::kRead);
    CloseOnThrow guard(*this);
    std::vector<std::string> boxes;
    bool hide = BoxArea.HideDeleted();
    BoxArea.SetHideDeleted(true);
    ThrowIfError(BoxArea.GoTop());
    for (; !BoxArea.Eof(); ThrowIfError(BoxArea.Skip()))
        boxes.push_back(BoxArea.GetString("BOXNAME"));
    BoxArea.SetHideDeleted(hide);
    if (opened) CloseCatalogue();
    return boxes;
}

void TDataModule1::FindFilesByName(std::string_view text) {
    if (!IsOpen()) throw ZenoltError(Status::InvalidArgument("the catalogue is not open"));
    ThrowIfError(FileArea.SetOrder("FILENAME"));
    FileArea.SetHideDeleted(true);
    ThrowIfError(FileArea.Query(TWorkArea::QuoteLiteral("FILENAME", text)));
}

void TDataModule1::ClearFileSearch() {
    if (!IsOpen()) return;
    FileArea.SetHideDeleted(false);
    ThrowIfError(FileArea.LiftQuery());
    ThrowIfError(FileArea.SetOrder("DISKNAME"));
}

void TDataModule1::AddBox(std::string_view name) {
    OpenCatalogue(CatalogueAccess::kWrite);
    CloseOnThrow guard(*this);
    std::string want(TrimTrailingBlanks(CutUtf8ToBytes(name, 25)));
    bool exists = false;
    ThrowIfError(BoxArea.GoTop());
    for (; !BoxArea.Eof(); ThrowIfError(BoxArea.Skip())) {
        if (!BoxArea.Deleted() && BoxArea.GetString("BOXNAME") == want) exists = true;
    }
    if (!exists) {
        ThrowIfError(BoxArea.Append());
        BoxArea.SetString("BOXNAME", want);
        BoxArea.SetLogical("ACTIVE", false);
        BoxArea.SetLogical("MINIMIZED", false);
        ThrowIfError(BoxArea.Post());
    }
    CloseCatalogue();
}

bool TDataModule1::RemoveBox(std::string_view name) {
    OpenCatalogue(CatalogueAccess::kWrite);
    CloseOnThrow guard(*this);
    std::string want(TrimTrailingBlanks(CutUtf8ToBytes(name, 25)));
    bool found = false;
    ThrowIfError(BoxArea.GoTop());
    for (; !BoxArea.Eof(); ThrowIfError(BoxArea.Skip())) {
        if (!BoxArea.Deleted() && BoxArea.GetString("BOXNAME") == want) {
            ThrowIfError(BoxArea.Delete());
            found = true;
        }
    }
    if (found) ThrowIfError(BoxArea.Pack());
    CloseCatalogue();
    return found;
}

std::vector<DiskSummary> TDataModule1::ListDisks() {
    bool opened = !IsOpen();
    if (opened) OpenCatalogue(CatalogueAccess::kRead);
    CloseOnThrow guard(*this);
    std::vector<DiskSummary> disks;
    ThrowIfError(DiskArea.GoTop());
    for (; !DiskArea.Eof(); ThrowIfError(DiskArea.Skip())) {
        if (DiskArea.Deleted()) continue;
        DiskSummary d;
        d.diskname = DiskArea.GetString("DISKNAME");
        d.boxname = DiskArea.GetString("BOXNAME");
        d.comment = DiskArea.GetString("DISKCOMMEN");
        d.freespace = DiskArea.GetInt64("FREESPACE");
        d.entrydate = DiskArea.GetDate("ENTRYDATE");
        d.updatedate = DiskArea.GetDate("UPDATEDATE");
        d.disktype = DiskArea.GetInt("DISKTYPE");
        disks.push_back(std::move(d));
    }
    if (opened) CloseCatalogue();
    return disks;
}

CatalogueWriteGuard::CatalogueWriteGuard(TDataModule1& module) : module_(module) {
    bool was_open = module_.IsOpen();
    module_.OpenCatalogue(CatalogueAccess::kWrite);
    opened_ = !was_open;
}

CatalogueWriteGuard::~CatalogueWriteGuard() {
    if (!opened_) return;
    try {
        module_.CloseCatalogue();
    } catch (...) {
    }
}

DiskSelection::DiskSelection(TDataModule1& module, std::string_view title) : module_(module) {
    module_.SelectDisk(title);
}

DiskSelection::~DiskSelection() {
    try {
        module_.ClearSelection();
    } catch (...) {
        try {
            module_.CloseCatalogue();
        } catch (...) {
        }
    }
}

}  // namespace zenolt
