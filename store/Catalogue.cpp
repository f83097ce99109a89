#include "store/Catalogue.h"

#include <cerrno>
#include <iostream>
#include "platform/InstallDir.h"
#include "platform/Text.h"
#include "store/CatalogueLock.h"

#include "store/FileIo.h"
#include "store/OverlayEnv.h"
#include "store/WorkArea.h"

namespace zenolt {

namespace {

constexpr CatalogueTable kTables[] = {CatalogueTable::kBoxes, CatalogueTable::kDisks,
                                      CatalogueTable::kFiles};

std::vector<DbfField> FieldsOf(const TableSchema& t) {
    std::vector<DbfField> fields;
    for (const ColumnSchema& c : t.columns) {
        fields.push_back({c.name, c.type, uint8_t(c.width), 0, 0});
    }
    return fields;
}

std::vector<TagSpec> TagsOf(const TableSchema& t) {
    std::vector<TagSpec> tags;
    for (const TagSchema& tag : t.tags) {
        std::string column = t.columns[size_t(tag.column)].name;
        tags.push_back({tag.name, tag.key_length > 0 ? "LEFT(" + column + "," +
                                                           std::to_string(tag.key_length) + ")"
                                                     : column});
    }
    return tags;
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

// A title as DISKNAME or BOXNAME holds it, without its padding.
std::string StoredTitle(std::string_view title) {
    return std::string(TrimTrailingBlanks(CutUtf8ToBytes(title, kTitleWidth)));
}

constexpr size_t kMaxColumns = 12;

// The field index of a schema column in an open table (fields: the table's index of each).
template <typename ColumnEnum>
int FieldOf(const int* fields, ColumnEnum c) {
    const int f = fields[int(c)];
    if (f < 0) {
        throw ZenoltError(Status::InvalidArgument(std::string("no field ") + Column(c).name));
    }
    return f;
}

void ReadFileRow(const TWorkArea& a, const int* fields, FileRecord* r) {
    auto f = [&](FileColumn c) { return FieldOf(fields, c); };
    r->diskname = a.GetString(f(FileColumn::kDiskName));
    const int size = f(FileColumn::kSize);
    r->size = a.IsBlank(size) ? std::nullopt : std::optional<int64_t>(a.GetInt64(size));
    r->datetime = a.GetDate(f(FileColumn::kDateTime));
    r->type = a.GetString(f(FileColumn::kType));
    r->boxname = a.GetString(f(FileColumn::kBoxName));
    r->treeposition = a.GetInt64(f(FileColumn::kTreePosition));
    r->subdirectory = a.GetString(f(FileColumn::kSubdirectory));
    r->comments = a.GetString(f(FileColumn::kComments));
    r->indentlevel = int(a.GetInt64(f(FileColumn::kIndentLevel)));
    r->filename = a.GetString(f(FileColumn::kFileName));
    r->attr = int(a.GetInt64(f(FileColumn::kAttr)));
}

DiskRow ReadDiskRow(const TWorkArea& a, const int* fields, bool with_memos) {
    auto f = [&](DiskColumn c) { return FieldOf(fields, c); };
    DiskRow d;
    d.diskname = a.GetString(f(DiskColumn::kDiskName));
    d.boxname = a.GetString(f(DiskColumn::kBoxName));
    d.comment = a.GetString(f(DiskColumn::kComment));
    d.freespace = a.GetInt64(f(DiskColumn::kFreeSpace));
    d.entrydate = a.GetDate(f(DiskColumn::kEntryDate));
    d.updatedate = a.GetDate(f(DiskColumn::kUpdateDate));
    d.disktype = int(a.GetInt64(f(DiskColumn::kDiskType)));
    d.marked = a.GetLogical(f(DiskColumn::kMarked));
    d.deleted = a.Deleted();
    if (with_memos) {
        d.memo = a.GetMemo(f(DiskColumn::kMemo));
        d.graphic = a.GetMemo(f(DiskColumn::kGraphic));
    }
    return d;
}

}  // namespace

// ---- the open tables of one handle

struct CatalogueReader::State {
    std::string dir;
    Env* env = nullptr;
    bool writable = false;
    // A reader's repaired copy: the tables opened for writing through the overlay, which keeps
    // the repair in memory (it outlives the tables, declared before them).
    std::unique_ptr<Env> overlay;
    std::unique_ptr<CatalogueLock> lock;
    std::string holder;  // for the lock's note
    TWorkArea areas[3] = {TWorkArea("Boxes"), TWorkArea("Disks"), TWorkArea("Files")};
    // For each table, the field index of each schema column (-1: the table lacks it).
    int fields[3][kMaxColumns] = {};
    std::shared_ptr<std::atomic<int>> open;
    // Record counts where this writer's appends begin (at the opening and after each pack):
    // what a refused write takes the tables back to.
    uint32_t appends_from[3] = {};

    void MarkAppendStart() {
        for (CatalogueTable t : kTables) appends_from[int(t)] = area(t).RecCount();
    }

    ~State() {
        if (open) --*open;
    }

    TWorkArea& area(CatalogueTable t) { return areas[int(t)]; }
    TWorkArea& boxes() { return area(CatalogueTable::kBoxes); }
    TWorkArea& disks() { return area(CatalogueTable::kDisks); }
    TWorkArea& files() { return area(CatalogueTable::kFiles); }

    int F(BoxColumn c) const { return FieldOf(fields[int(CatalogueTable::kBoxes)], c); }
    int F(DiskColumn c) const { return FieldOf(fields[int(CatalogueTable::kDisks)], c); }
    int F(FileColumn c) const { return FieldOf(fields[int(CatalogueTable::kFiles)], c); }

    void ResolveFields() {
        for (CatalogueTable t : kTables) {
            const TableSchema& s = Schema(t);
            for (size_t c = 0; c < kMaxColumns; ++c) {
                fields[int(t)][c] =
                    c < s.columns.size() ? area(t).FieldIndex(s.columns[c].name) : -1;
            }
        }
    }

    // Sets a table's walk: its order (a tag of the schema), the query and whether marked
    // records show, then stands on the first record. The query is lifted before the order
    // changes, so the range is read once.
    void Walk(CatalogueTable t, const char* order, TableQuery query, bool hide_deleted) {
        TWorkArea& a = area(t);
        a.SetHideDeleted(hide_deleted);
        ThrowIfError(a.LiftQuery());
        ThrowIfError(a.SetOrder(order));
        ThrowIfError(a.SetQuery(std::move(query)));
    }
    TableQuery Equals(int field, std::string_view literal) const {
        return {TableQuery::Match::kEquals, field, std::string(literal)};
    }
    // Stands the Disks table on the disk's record; false when there is none.
    bool SeekDisk(std::string_view title) {
        TWorkArea& a = disks();
        a.SetHideDeleted(false);
        ThrowIfError(a.LiftQuery());
        ThrowIfError(a.SetOrder(Schema(CatalogueTable::kDisks).tags[0].name));
        std::string key = StoredTitle(title);
        key.resize(kTitleWidth, ' ');
        bool found = false;
        ThrowIfError(a.Seek(key, &found));
        return found;
    }
    void ReadFile(FileRecord* r) { ReadFileRow(files(), fields[int(CatalogueTable::kFiles)], r); }
    DiskRow ReadDisk(bool with_memos) {
        return ReadDiskRow(disks(), fields[int(CatalogueTable::kDisks)], with_memos);
    }
    // The record at recno is still the one a row showed.
    bool IsShownFile(uint32_t recno, const FileRecord& shown) {
        TWorkArea& a = files();
        if (recno == 0 || recno > a.RecCount()) return false;
        ThrowIfError(a.Go(recno));
        return !a.Deleted() && a.GetString(F(FileColumn::kFileName)) == shown.filename &&
               a.GetString(F(FileColumn::kDiskName)) == shown.diskname &&
               a.GetString(F(FileColumn::kSubdirectory)) == shown.subdirectory &&
               a.GetInt64(F(FileColumn::kTreePosition)) == shown.treeposition;
    }

    Status Close() {
        Status first;
        for (TWorkArea& a : areas) {
            Status s = a.Close();
            if (first.ok() && !s.ok()) first = s;
        }
        lock.reset();
        return first;
    }
};

// ---- cursors

bool TableCursor::Eof() const { return area_->Eof(); }
void TableCursor::First() { ThrowIfError(area_->GoTop()); }
void TableCursor::Next() { ThrowIfError(area_->Skip()); }
uint32_t TableCursor::RecNo() const { return area_->RecNo(); }
bool TableCursor::Deleted() const { return area_->Deleted(); }
const char* TableCursor::TableName() const { return Schema(table_).name; }

void TableCursor::ReadFile(FileRecord* r) const { ReadFileRow(*area_, fields_, r); }

FileRecord TableCursor::File() const {
    FileRecord r;
    ReadFile(&r);
    return r;
}

DiskRow TableCursor::Disk(bool with_memos) const {
    return ReadDiskRow(*area_, fields_, with_memos);
}

int TableCursor::FieldOf(FileColumn c) const {
    if (table_ != CatalogueTable::kFiles) {
        throw ZenoltError(
            Status::InvalidArgument(std::string(TableName()) + ": not a Files cursor"));
    }
    return zenolt::FieldOf(fields_, c);
}
std::string TableCursor::Text(FileColumn c) const { return area_->GetString(FieldOf(c)); }
int64_t TableCursor::Int(FileColumn c) const { return area_->GetInt64(FieldOf(c)); }
DbfDate TableCursor::Date(FileColumn c) const { return area_->GetDate(FieldOf(c)); }
bool TableCursor::IsBlank(FileColumn c) const { return area_->IsBlank(FieldOf(c)); }

int TableCursor::FieldOf(std::string_view column) const {
    const int c = FindColumn(table_, column);
    const int f = c < 0 ? -1 : fields_[c];
    if (f < 0) {
        throw ZenoltError(Status::InvalidArgument(std::string(TableName()) + ": no field " +
                                                  std::string(column)));
    }
    return f;
}

char TableCursor::ColumnType(std::string_view column) const {
    const int c = FindColumn(table_, column);
    if (c < 0 || fields_[c] < 0) return 0;
    return Schema(table_).columns[size_t(c)].type;
}
std::string TableCursor::Text(std::string_view column) const {
    return area_->GetString(FieldOf(column));
}
bool TableCursor::IsBlank(std::string_view column) const { return area_->IsBlank(FieldOf(column)); }
double TableCursor::Number(std::string_view column) const {
    return area_->GetDouble(FieldOf(column));
}
DbfDate TableCursor::Date(std::string_view column) const { return area_->GetDate(FieldOf(column)); }
bool TableCursor::Logical(std::string_view column) const {
    return area_->GetLogical(FieldOf(column));
}
std::string TableCursor::Memo(std::string_view column) const {
    return area_->GetMemo(FieldOf(column));
}

// ---- reader

CatalogueReader::CatalogueReader() = default;
CatalogueReader::CatalogueReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
CatalogueReader::CatalogueReader(CatalogueReader&& other) noexcept = default;

CatalogueReader& CatalogueReader::operator=(CatalogueReader&& other) noexcept {
    if (this != &other) {
        if (state_) (void)state_->Close();
        state_ = std::move(other.state_);
    }
    return *this;
}

CatalogueReader::~CatalogueReader() {
    if (state_) (void)state_->Close();
}

void CatalogueReader::Close() {
    if (!state_) return;
    Status s = state_->Close();
    state_.reset();
    ThrowIfError(s);
}

CatalogueReader::State& CatalogueReader::state() const {
    if (!state_) throw ZenoltError(Status::InvalidArgument("the catalogue is not open"));
    return *state_;
}

bool CatalogueReader::IsWritable() const { return state_ && state_->writable && !state_->overlay; }
const std::string& CatalogueReader::DataDir() const { return state().dir; }
uint32_t CatalogueReader::DiskCount() const { return state().disks().RecCount(); }
uint32_t CatalogueReader::FileCount() const { return state().files().RecCount(); }

std::optional<DiskRow> CatalogueReader::Disk(std::string_view title) {
    State& s = state();
    if (!s.SeekDisk(title)) return std::nullopt;
    return s.ReadDisk(true);
}

std::vector<DiskRow> CatalogueReader::Disks() {
    State& s = state();
    s.Walk(CatalogueTable::kDisks, Schema(CatalogueTable::kDisks).tags[0].name, {}, true);
    std::vector<DiskRow> disks;
    for (TWorkArea& a = s.disks(); !a.Eof(); ThrowIfError(a.Skip())) {
        disks.push_back(s.ReadDisk(false));
    }
    return disks;
}

std::vector<BoxRow> CatalogueReader::Boxes() {
    State& s = state();
    s.Walk(CatalogueTable::kBoxes, Schema(CatalogueTable::kBoxes).tags[0].name, {}, true);
    std::vector<BoxRow> boxes;
    for (TWorkArea& a = s.boxes(); !a.Eof(); ThrowIfError(a.Skip())) {
        boxes.push_back({a.GetString(s.F(BoxColumn::kBoxName)),
                         a.GetLogical(s.F(BoxColumn::kActive)),
                         a.GetLogical(s.F(BoxColumn::kMinimized))});
    }
    return boxes;
}

TableCursor CatalogueReader::FindFiles(std::string_view prefix) {
    State& s = state();
    s.Walk(CatalogueTable::kFiles, Column(FileColumn::kFileName).name,
           {TableQuery::Match::kPrefix, s.F(FileColumn::kFileName), std::string(prefix)}, true);
    return TableCursor(&s.files(), s.fields[int(CatalogueTable::kFiles)], CatalogueTable::kFiles);
}

namespace {

// Orders two character values as the index does: bytewise, as if padded with blanks.
int ComparePadded(std::string_view a, std::string_view b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

}  // namespace

TableCursor CatalogueReader::FindFilesAfter(std::string_view prefix, std::string_view name,
                                            uint32_t recno) {
    TableCursor cursor = FindFiles(prefix);
    State& s = state();
    TWorkArea& files = s.files();
    const int filename = s.F(FileColumn::kFileName);
    bool found = false;
    ThrowIfError(files.Seek(name, &found));
    // The index orders by the name's first characters: go on to the first (name, record
    // number) above the last one shown.
    while (!files.Eof()) {
        const int order = ComparePadded(files.GetString(filename), name);
        if (order > 0 || (order == 0 && files.RecNo() > recno)) break;
        ThrowIfError(files.Skip());
    }
    return cursor;
}

TableCursor CatalogueReader::DiskRecords(std::string_view title) {
    State& s = state();
    s.Walk(CatalogueTable::kDisks, Schema(CatalogueTable::kDisks).tags[0].name,
           s.Equals(s.F(DiskColumn::kDiskName), title), true);
    return TableCursor(&s.disks(), s.fields[int(CatalogueTable::kDisks)], CatalogueTable::kDisks);
}

TableCursor CatalogueReader::DiskFiles(std::string_view title) {
    State& s = state();
    s.Walk(CatalogueTable::kFiles, Column(FileColumn::kDiskName).name,
           s.Equals(s.F(FileColumn::kDiskName), title), true);
    return TableCursor(&s.files(), s.fields[int(CatalogueTable::kFiles)], CatalogueTable::kFiles);
}

TableCursor CatalogueReader::AllFiles() {
    State& s = state();
    s.Walk(CatalogueTable::kFiles, "", {}, false);
    return TableCursor(&s.files(), s.fields[int(CatalogueTable::kFiles)], CatalogueTable::kFiles);
}

std::optional<FileRecord> CatalogueReader::FileAt(uint32_t recno, bool* deleted) {
    State& s = state();
    TWorkArea& a = s.files();
    if (recno == 0 || recno > a.RecCount()) return std::nullopt;
    ThrowIfError(a.Go(recno));
    FileRecord r;
    s.ReadFile(&r);
    if (deleted) *deleted = a.Deleted();
    return r;
}

void CatalogueReader::CheckIndexes() {
    for (TWorkArea& a : state().areas) ThrowIfError(a.CheckIndex());
}

// ---- writer

CatalogueWriter::CatalogueWriter() = default;
CatalogueWriter::CatalogueWriter(std::unique_ptr<State> state)
    : CatalogueReader(std::move(state)) {}

template <typename Store>
void CatalogueWriter::Storing(Store store) {
    try {
        store();
    } catch (const ZenoltError& e) {
        if (e.kind() != Status::Kind::kIoError) throw;
        // A write the medium refused (full, failing): what this writer appended goes, so the
        // catalogue is as it was, and the handle closes.
        State& s = state();
        Status undo = Status::Ok();
        for (CatalogueTable t : kTables) {
            Status d = s.area(t).DiscardAppends(s.appends_from[int(t)]);
            if (undo.ok()) undo = d;
        }
        (void)s.Close();
        state_.reset();
        throw ZenoltError(
            e.kind(), std::string(e.what()) + (undo.ok() ? "; the catalogue is as it was" : ""));
    }
}

void CatalogueWriter::Close() {
    if (state_) Flush(false);  // a refused write closes the handle and throws
    CatalogueReader::Close();
}

void CatalogueWriter::AddDisk(const DiskRow& row) {
    Storing([&] { Append(row); });
}

void CatalogueWriter::AddFile(const FileRecord& row) {
    Storing([&] { Append(row); });
}

void CatalogueWriter::Append(const DiskRow& row) {
    State& s = state();
    TWorkArea& a = s.disks();
    ThrowIfError(a.Append());
    a.SetString(s.F(DiskColumn::kDiskName), row.diskname);
    a.SetString(s.F(DiskColumn::kBoxName), row.boxname);
    a.SetString(s.F(DiskColumn::kComment), row.comment);
    a.SetInt(s.F(DiskColumn::kFreeSpace), row.freespace);
    a.SetDate(s.F(DiskColumn::kEntryDate), row.entrydate);
    a.SetDate(s.F(DiskColumn::kUpdateDate), row.updatedate);
    a.SetMemo(s.F(DiskColumn::kMemo), row.memo);
    a.SetInt(s.F(DiskColumn::kDiskType), row.disktype);
    if (!row.graphic.empty()) a.SetMemo(s.F(DiskColumn::kGraphic), row.graphic, true);
    if (row.marked) a.SetLogical(s.F(DiskColumn::kMarked), true);
    ThrowIfError(a.Post());
}

void CatalogueWriter::Append(const FileRecord& r) {
    State& s = state();
    TWorkArea& a = s.files();
    ThrowIfError(a.Append());
    a.SetString(s.F(FileColumn::kDiskName), r.diskname);
    if (r.size) a.SetInt(s.F(FileColumn::kSize), *r.size);
    a.SetDate(s.F(FileColumn::kDateTime), r.datetime);
    a.SetString(s.F(FileColumn::kType), r.type);
    a.SetString(s.F(FileColumn::kBoxName), r.boxname);
    a.SetInt(s.F(FileColumn::kTreePosition), r.treeposition);
    a.SetString(s.F(FileColumn::kSubdirectory), r.subdirectory);
    a.SetString(s.F(FileColumn::kComments), r.comments);
    a.SetInt(s.F(FileColumn::kIndentLevel), r.indentlevel);
    a.SetString(s.F(FileColumn::kFileName), r.filename);
    a.SetInt(s.F(FileColumn::kAttr), r.attr);
    ThrowIfError(a.Post());
}

namespace {

// A disk deletion in progress: its title, written durably before either table changes and
// removed once both tables are packed without the disk. The next writer to open the catalogue
// finishes a deletion a crash interrupted, so it is whole or not done at all.
constexpr const char* kDeleteIntentFile = "zenolt.delete";

std::string DeleteIntentPath(const CatalogueReader::State& s) {
    return WithSlash(s.dir) + kDeleteIntentFile;
}

// Packs both tables without the title's records: nothing is marked first, the intent is what
// makes a deletion whole after a crash. The large table is packed first: when its pack fails
// before replacing the table (a full disk), nothing has changed and *undone is set.
Status DeleteDiskRecords(CatalogueReader::State& s, std::string_view title, bool* undone) {
    *undone = false;
    bool replaced = false;
    Status st = s.files().Pack(&replaced, s.Equals(s.F(FileColumn::kDiskName), title));
    if (!st.ok()) {
        *undone = !replaced;
        return st;
    }
    return s.disks().Pack(nullptr, s.Equals(s.F(DiskColumn::kDiskName), title));
}

// The error of a deletion that failed: whether the catalogue is as it was, or the next writer
// finishes the deletion.
ZenoltError DeleteFailed(const Status& st, std::string_view title, bool undone) {
    return ZenoltError(st.kind(), "Could not delete \"" + std::string(title) +
                                      "\": " + st.message() +
                                      (undone ? "; the catalogue is as it was"
                                              : "; the next command that writes the catalogue "
                                                "finishes the deletion"));
}

// Finishes a deletion a crash interrupted (packing again is harmless).
Status FinishDelete(CatalogueReader::State& s) {
    const std::string intent = DeleteIntentPath(s);
    if (!s.env->FileExists(intent)) return Status::Ok();
    std::unique_ptr<RandomRWFile> file;
    Status st = s.env->NewRandomRWFile(intent, Env::OpenMode::kRead, &file);
    uint64_t size = 0;
    if (st.ok()) st = file->Size(&size);
    std::string title;
    if (st.ok()) st = fileio::ReadAt(*file, 0, size_t(size), &title);
    file.reset();
    bool undone = false;
    if (st.ok()) st = DeleteDiskRecords(s, title, &undone);
    if (st.ok()) st = fileio::RemoveSynced(*s.env, intent);
    return st;
}

}  // namespace

void CatalogueWriter::DeleteDisk(std::string_view title) {
    State& s = state();
    const std::string intent = DeleteIntentPath(s);
    Status noted = fileio::WriteFileSynced(*s.env, intent, title);
    if (!noted.ok()) {
        // Nothing has changed yet; an intent left half written would name the wrong disk.
        (void)fileio::RemoveSynced(*s.env, intent);
        throw DeleteFailed(noted, title, true);
    }
    bool undone = false;
    Status st = DeleteDiskRecords(s, title, &undone);
    if (undone) undone = fileio::RemoveSynced(*s.env, intent).ok();
    if (!st.ok()) throw DeleteFailed(st, title, undone);
    ThrowIfError(fileio::RemoveSynced(*s.env, intent));
    s.MarkAppendStart();
}

bool CatalogueWriter::UpdateDisk(std::string_view title, const DiskUpdate& update) {
    State& s = state();
    if (!s.SeekDisk(title)) return false;
    TWorkArea& a = s.disks();
    a.SetString(s.F(DiskColumn::kComment), update.comment);
    a.SetString(s.F(DiskColumn::kBoxName), update.boxname);
    a.SetMemo(s.F(DiskColumn::kMemo), update.memo);
    if (update.graphic) a.SetMemo(s.F(DiskColumn::kGraphic), *update.graphic, true);
    ThrowIfError(a.Post());
    return true;
}

namespace {

// The record numbers of a disk's records in a table, marked ones included: an edit of the key
// moves a record out of the range a walk stands in, so the edits follow the walk.
std::vector<uint32_t> DiskRecNos(CatalogueReader::State& s, CatalogueTable table, int field,
                                 std::string_view title) {
    s.Walk(table, Schema(table).tags[0].name, s.Equals(field, title), false);
    std::vector<uint32_t> recnos;
    for (TWorkArea& a = s.area(table); !a.Eof(); ThrowIfError(a.Skip())) {
        recnos.push_back(a.RecNo());
    }
    ThrowIfError(s.area(table).LiftQuery());
    return recnos;
}

// Sets one character column of the given records.
void SetEach(TWorkArea& a, const std::vector<uint32_t>& recnos, int field, std::string_view value) {
    for (uint32_t recno : recnos) {
        ThrowIfError(a.Go(recno));
        a.SetString(field, value);
        ThrowIfError(a.Post());
    }
}

}  // namespace

namespace {

// A rename in progress: old and new title, each followed by a NUL (the last one tells a whole
// file from one cut short, so a shortened title is never taken), written durably before the
// first edit and removed once every record carries the new title. The next writer finishes a rename
// a crash interrupted (renaming again what still has the old title), so no disk is left split
// between two titles.
constexpr const char* kRenameIntentFile = "zenolt.rename";

void RenameDiskRecords(CatalogueReader::State& s, std::string_view from, std::string_view to) {
    const std::vector<uint32_t> disks =
        DiskRecNos(s, CatalogueTable::kDisks, s.F(DiskColumn::kDiskName), from);
    const std::vector<uint32_t> files =
        DiskRecNos(s, CatalogueTable::kFiles, s.F(FileColumn::kDiskName), from);
    SetEach(s.disks(), disks, s.F(DiskColumn::kDiskName), to);
    SetEach(s.files(), files, s.F(FileColumn::kDiskName), to);
    for (TWorkArea& a : s.areas) ThrowIfError(a.Flush(true));
}

// Reads an intent file's two fields, each followed by a NUL; false when there is none. A file
// not in that form was cut short before its sync, when nothing had changed yet: both fields come
// back empty.
bool ReadIntent(CatalogueReader::State& s, const char* name, std::string* first,
                std::string* second) {
    const std::string intent = WithSlash(s.dir) + name;
    if (!s.env->FileExists(intent)) return false;
    std::unique_ptr<RandomRWFile> file;
    ThrowIfError(s.env->NewRandomRWFile(intent, Env::OpenMode::kRead, &file));
    uint64_t size = 0;
    ThrowIfError(file->Size(&size));
    std::string text;
    ThrowIfError(fileio::ReadAt(*file, 0, size_t(size), &text));
    if (text.empty() || text.back() != '\0') return true;
    text.pop_back();
    const size_t nul = text.find('\0');
    if (nul == std::string::npos || text.find('\0', nul + 1) != std::string::npos) return true;
    *first = text.substr(0, nul);
    *second = text.substr(nul + 1);
    return true;
}

void FinishRename(CatalogueReader::State& s) {
    std::string from, to;
    if (!ReadIntent(s, kRenameIntentFile, &from, &to)) return;
    if (!to.empty()) RenameDiskRecords(s, from, to);
    ThrowIfError(fileio::RemoveSynced(*s.env, WithSlash(s.dir) + kRenameIntentFile));
}

// A move to another box in progress: the disk's title and the new box, each followed by a NUL
// (the box may be empty: no box; the last NUL tells a whole file from one cut short, so a
// shortened box name is never taken), written durably before the first edit and removed once the
// disk's record and every one of its files carry the new box. The next writer finishes a move a
// crash interrupted (setting the box again is harmless), so no disk is left split between two
// boxes.
constexpr const char* kMoveIntentFile = "zenolt.move";

void MoveDiskRecords(CatalogueReader::State& s, std::string_view title, std::string_view box) {
    const std::vector<uint32_t> disks =
        DiskRecNos(s, CatalogueTable::kDisks, s.F(DiskColumn::kDiskName), title);
    const std::vector<uint32_t> files =
        DiskRecNos(s, CatalogueTable::kFiles, s.F(FileColumn::kDiskName), title);
    SetEach(s.disks(), disks, s.F(DiskColumn::kBoxName), box);
    SetEach(s.files(), files, s.F(FileColumn::kBoxName), box);
    for (TWorkArea& a : s.areas) ThrowIfError(a.Flush(true));
}

void FinishMove(CatalogueReader::State& s) {
    std::string title, box;
    if (!ReadIntent(s, kMoveIntentFile, &title, &box)) return;
    if (!title.empty()) MoveDiskRecords(s, title, box);
    ThrowIfError(fileio::RemoveSynced(*s.env, WithSlash(s.dir) + kMoveIntentFile));
}

// Finishes what a crash interrupted, a deletion, a rename and a move; errors as values, so that a
// reader can fall back to a copy in memory when the repair cannot be written.
Status FinishInterrupted(CatalogueReader::State& s) {
    Status st = FinishDelete(s);
    if (!st.ok()) return st;
    try {
        FinishRename(s);
        FinishMove(s);
    } catch (const ZenoltError& e) {
        return e.status();
    }
    return Status::Ok();
}

}  // namespace

bool CatalogueWriter::RenameDisk(std::string_view title, std::string_view new_title) {
    State& s = state();
    const std::string from = StoredTitle(title);
    const std::string to = StoredTitle(new_title);
    if (to.empty()) throw ZenoltError(Status::InvalidArgument("A disk needs a title."));
    if (!s.SeekDisk(from)) return false;
    if (from == to) return true;
    if (s.SeekDisk(to)) {
        throw ZenoltError(
            Status::InvalidArgument("A disk titled \"" + to + "\" is already catalogued."));
    }
    const std::string intent = WithSlash(s.dir) + kRenameIntentFile;
    ThrowIfError(fileio::WriteFileSynced(*s.env, intent, from + '\0' + to + '\0'));
    RenameDiskRecords(s, from, to);
    ThrowIfError(fileio::RemoveSynced(*s.env, intent));
    return true;
}

bool CatalogueWriter::MoveDiskToBox(std::string_view title, std::string_view box) {
    State& s = state();
    if (!s.SeekDisk(title)) return false;
    const std::string to = StoredTitle(box);
    const std::string intent = WithSlash(s.dir) + kMoveIntentFile;
    ThrowIfError(fileio::WriteFileSynced(*s.env, intent, std::string(title) + '\0' + to + '\0'));
    MoveDiskRecords(s, title, to);
    ThrowIfError(fileio::RemoveSynced(*s.env, intent));
    return true;
}

void CatalogueWriter::AddBox(std::string_view name) {
    State& s = state();
    const std::string want = StoredTitle(name);
    const int boxname = s.F(BoxColumn::kBoxName);
    s.Walk(CatalogueTable::kBoxes, "", {}, false);
    TWorkArea& a = s.boxes();
    bool exists = false;
    for (; !a.Eof(); ThrowIfError(a.Skip())) {
        if (!a.Deleted() && a.GetString(boxname) == want) exists = true;
    }
    if (exists) return;
    ThrowIfError(a.Append());
    a.SetString(boxname, want);
    a.SetLogical(s.F(BoxColumn::kActive), false);
    a.SetLogical(s.F(BoxColumn::kMinimized), false);
    ThrowIfError(a.Post());
}

bool CatalogueWriter::RemoveBox(std::string_view name) {
    State& s = state();
    const std::string want = StoredTitle(name);
    const int boxname = s.F(BoxColumn::kBoxName);
    s.Walk(CatalogueTable::kBoxes, "", {}, false);
    TWorkArea& a = s.boxes();
    bool found = false;
    for (; !a.Eof(); ThrowIfError(a.Skip())) {
        if (!a.Deleted() && a.GetString(boxname) == want) {
            ThrowIfError(a.Delete());
            found = true;
        }
    }
    if (found) ThrowIfError(a.Pack());
    s.MarkAppendStart();
    return found;
}

bool CatalogueWriter::UpdateFile(uint32_t recno, const FileRecord& shown, const FileEdit& edit,
                                 FileRecord* stored) {
    State& s = state();
    if (!s.IsShownFile(recno, shown)) return false;
    TWorkArea& a = s.files();
    auto text = [&](FileColumn c, const std::optional<std::string>& v) {
        if (v) a.SetString(s.F(c), *v);
    };
    text(FileColumn::kFileName, edit.filename);
    text(FileColumn::kDiskName, edit.diskname);
    text(FileColumn::kBoxName, edit.boxname);
    text(FileColumn::kSubdirectory, edit.subdirectory);
    text(FileColumn::kComments, edit.comments);
    if (edit.size) a.SetInt(s.F(FileColumn::kSize), *edit.size);
    if (edit.datetime) a.SetDate(s.F(FileColumn::kDateTime), *edit.datetime);
    ThrowIfError(a.Post());
    ThrowIfError(a.Flush(true));
    if (stored) s.ReadFile(stored);  // as stored: a long text is cut to its field
    return true;
}

bool CatalogueWriter::DeleteFile(uint32_t recno, const FileRecord& shown) {
    State& s = state();
    if (!s.IsShownFile(recno, shown)) return false;
    ThrowIfError(s.files().Delete());
    ThrowIfError(s.files().Flush(true));
    return true;
}

void CatalogueWriter::Flush(bool sync) {
    Storing([&] {
        for (TWorkArea& a : state().areas) ThrowIfError(a.Flush(sync));
    });
}

void CatalogueWriter::SetActivity(std::string_view what) {
    State& s = state();
    if (s.lock) s.lock->SetNote(s.holder + " is " + std::string(what));
}

// ---- opening

Catalogue::Catalogue(std::string data_dir)
    : data_dir_(std::move(data_dir)),
      lock_wait_(CatalogueLock::kDefaultWait),
      open_(std::make_shared<std::atomic<int>>(0)) {}

Catalogue::~Catalogue() = default;

std::string Catalogue::DefaultInstallDir() { return zenolt::DefaultInstallDir(); }

std::string Catalogue::BuiltInDataDir() { return DefaultInstallDir() + "/data/"; }

void Catalogue::SetDataDir(std::string dir) { data_dir_ = std::move(dir); }

Status Catalogue::CreateEmptyTables(const std::string& data_dir) {
    return CreateEmptyTablesOn(Env::Default(), data_dir);
}

Status Catalogue::CreateEmptyTablesOn(Env& env, const std::string& data_dir) {
    std::string dir = WithSlash(data_dir);
    for (CatalogueTable t : kTables) {
        const TableSchema& schema = Schema(t);
        std::string path = dir + schema.file;
        if (!FindTable(env, dir, schema.file).empty()) continue;
        Status s = DbfTable::Create(path, FieldsOf(schema), true, env);
        if (!s.ok()) return s;
        TWorkArea area(schema.file);
        s = area.Open(path, true, TagsOf(schema), env);  // builds the empty index
        if (s.ok()) s = area.Close();
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

namespace {

// One attempt at opening the tables in dir under the lock.
Status TryOpen(Env& env, const std::string& data_dir, bool write,
               std::chrono::milliseconds lock_wait, CatalogueReader::State* state);
// The same under the shared lock, as a writer whose changes stay in memory.
Status TryOpenInMemory(Env& env, const std::string& data_dir, std::chrono::milliseconds lock_wait,
                       CatalogueReader::State* state);

// A write the medium refused: full, read-only, or not ours to write.
bool CannotWrite(const Status& s) {
    if (s.kind() != Status::Kind::kIoError) return false;
    switch (s.code()) {
        case ENOSPC:
        case EDQUOT:
        case EACCES:
        case EPERM:
        case EROFS:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Catalogue::Say(const std::string& notice) {
    if (said_) return;
    said_ = true;
    if (notice_) {
        notice_(notice);
    } else {
        std::cerr << "zenolt: " << notice << std::endl;
    }
}

std::unique_ptr<CatalogueReader::State> Catalogue::Open(bool write) {
    std::string chosen;
    bool waited = false;
    for (;;) {
        auto state = std::make_unique<CatalogueReader::State>();
        Status s = TryOpen(*env_, data_dir_, write, lock_wait_, state.get());
        if (waited && s.kind() != Status::Kind::kBusy) {
            waited = false;
            if (free_) free_();
        }
        if (s.ok()) {
            state->ResolveFields();
            if (state->writable) s = FinishInterrupted(*state);
            if (!s.ok() && !write) (void)state->Close();
            state->MarkAppendStart();
        }
        if (write && CannotWrite(s)) {
            // The repair a writer starts with is refused: scratch files and renames, so
            // nothing stored has changed.
            throw ZenoltError(Status::Kind::kIoError, "The catalogue in " + data_dir_ +
                                                          " needs repair but cannot be written (" +
                                                          s.message() +
                                                          "); the catalogue is as it was");
        }
        if (!write && CannotWrite(s)) {
            // The repair a reader needs cannot be written: repaired in memory instead.
            Say("the catalogue in " + data_dir_ + " needs repair but cannot be written (" +
                s.message() + "); reading from a repaired copy in memory");
            state = std::make_unique<CatalogueReader::State>();
            s = TryOpenInMemory(*env_, data_dir_, lock_wait_, state.get());
            if (s.ok()) {
                state->ResolveFields();
                s = FinishInterrupted(*state);
            }
        }
        if (s.ok()) {
            state->open = open_;
            state->holder = holder_;
            ++*open_;
            return state;
        }
        if (s.kind() == Status::Kind::kBusy && busy_ &&
            busy_(CatalogueLock::ReadNote(data_dir_, *env_))) {
            waited = true;
            continue;
        }
        if (s.kind() != Status::Kind::kNotFound || !recovery_) throw ZenoltError(s);
        if (!recovery_(&chosen)) throw ZenoltError(s);
        if (!chosen.empty()) {
            data_dir_ = fileio::DirName(chosen) + "/";
            DataDirChosen(data_dir_);
        }
    }
}

CatalogueReader Catalogue::Read() { return CatalogueReader(Open(false)); }
CatalogueWriter Catalogue::Write() { return CatalogueWriter(Open(true)); }

namespace {

// Removes what killed writers left of the tables' scratch files: index builds
// ("Files.cdx.XXXXXX") and packed copies ("Files.dbf.pack", "Disks.fpt.pack"). Only a writer makes
// them, and the caller holds the writer's lock.
void RemoveLeftovers(Env& env, const std::string& dir, const std::vector<std::string>& tables) {
    std::vector<std::string> names;
    if (!env.GetChildren(dir, &names).ok()) return;
    bool removed = false;
    for (const std::string& name : names) {
        const std::string lower = AsciiLower(name);
        for (const std::string& table : tables) {
            std::string stem = AsciiLower(table.substr(table.rfind('/') + 1));
            if (stem.size() > 4) stem.resize(stem.size() - 4);  // ".dbf"
            const bool index_build =
                lower.size() == stem.size() + 11 && lower.starts_with(stem + ".cdx.");
            // Copies a pack died between renaming are finished when the table opens.
            const bool pack_copy = (lower == stem + ".dbf.pack" || lower == stem + ".fpt.pack") &&
                                   !env.FileExists(table + ".swap");
            if (index_build || pack_copy) {
                removed = env.RemoveFile(dir + name).ok() || removed;
                break;
            }
        }
    }
    if (removed) (void)env.SyncDir(dir);
}

Status TryOpenInMemory(Env& env, const std::string& data_dir, std::chrono::milliseconds lock_wait,
                       CatalogueReader::State* state) {
    const std::string dir = WithSlash(data_dir);
    Status s =
        CatalogueLock::Acquire(dir, CatalogueLock::Mode::kShared, lock_wait, &state->lock, env);
    state->overlay = std::make_unique<OverlayEnv>(env);
    state->env = state->overlay.get();
    for (size_t i = 0; i < 3 && s.ok(); ++i) {
        const std::string path = FindTable(env, dir, Schema(kTables[i]).file);
        if (path.empty()) return Status::NotFound(Catalogue::kCouldNotFindMessage);
        s = state->areas[i].Open(path, true, TagsOf(Schema(kTables[i])), *state->env);
    }
    if (!s.ok()) {
        (void)state->Close();
        return s;
    }
    state->dir = data_dir;
    state->writable = true;
    return s;
}

Status TryOpen(Env& env, const std::string& data_dir, bool write,
               std::chrono::milliseconds lock_wait, CatalogueReader::State* state) {
    std::string dir = WithSlash(data_dir);
    std::vector<std::string> paths;
    for (CatalogueTable t : kTables) {
        std::string path = FindTable(env, dir, Schema(t).file);
        if (path.empty()) return Status::NotFound(Catalogue::kCouldNotFindMessage);
        paths.push_back(path);
    }
    Status s = CatalogueLock::Acquire(
        dir, write ? CatalogueLock::Mode::kExclusive : CatalogueLock::Mode::kShared, lock_wait,
        &state->lock, env);
    if (!s.ok()) {
        if (s.kind() == Status::Kind::kNotFound) {
            return Status::NotFound(Catalogue::kCouldNotFindMessage);
        }
        return s;
    }
    if (!write &&
        (env.FileExists(dir + kDeleteIntentFile) || env.FileExists(dir + kRenameIntentFile) ||
         env.FileExists(dir + kMoveIntentFile))) {
        // A deletion, a rename or a move was interrupted: opened as the writer, which finishes it.
        state->lock.reset();
        write = true;
        s = CatalogueLock::Acquire(dir, CatalogueLock::Mode::kExclusive, lock_wait, &state->lock,
                                   env);
        if (!s.ok()) return s;
    }
    state->env = &env;
    if (write) RemoveLeftovers(env, dir, paths);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (size_t i = 0; i < 3 && s.ok(); ++i) {
            s = state->areas[i].Open(paths[i], write, TagsOf(Schema(kTables[i])), env);
        }
        if (s.ok()) {
            state->dir = data_dir;
            state->writable = write;
            return s;
        }
        for (TWorkArea& a : state->areas) (void)a.Close();
        if (write || s.kind() != Status::Kind::kCorruption) break;
        // A reader found a table to repair (someone died while writing, an index is gone or
        // damaged): try once more as the writer, which repairs it.
        state->lock.reset();
        write = true;
        s = CatalogueLock::Acquire(dir, CatalogueLock::Mode::kExclusive, lock_wait, &state->lock,
                                   env);
        if (!s.ok()) break;
    }
    state->lock.reset();
    if (s.kind() == Status::Kind::kNotFound) {
        // A table vanished between the check and the open: the recovery case too.
        return Status::NotFound(Catalogue::kCouldNotFindMessage);
    }
    return Status(s.kind() == Status::Kind::kCorruption
                      ? Status::Corruption("The catalogue in " + dir +
                                           " is damaged and cannot be read: " + s.message())
                      : s);
}

}  // namespace

// ---- the window's data module

TDataModule1::TDataModule1() { SetPathParameter(BuiltInDataDir()); }

void TDataModule1::SetPathParameter(const std::string& dir) {
    Database1.params.clear();
    Database1.params.push_back("path=" + dir);
    SetDataDir(dir);
}

void TDataModule1::DataDirChosen(const std::string& dir) {
    Database1.driver = "STANDARD";
    Database1.params.clear();
    Database1.params.push_back("path=" + dir);
}

uint32_t TDataModule1::DiskCount() {
    CatalogueReader catalogue = Read();
    const uint32_t n = catalogue.DiskCount();
    catalogue.Close();
    return n;
}

uint32_t TDataModule1::FileCount() {
    CatalogueReader catalogue = Read();
    const uint32_t n = catalogue.FileCount();
    catalogue.Close();
    return n;
}

std::vector<std::string> TDataModule1::ListBoxes() {
    CatalogueReader catalogue = Read();
    std::vector<std::string> names;
    for (BoxRow& b : catalogue.Boxes()) names.push_back(std::move(b.boxname));
    catalogue.Close();
    return names;
}

std::vector<DiskSummary> TDataModule1::ListDisks() {
    CatalogueReader catalogue = Read();
    std::vector<DiskSummary> disks = catalogue.Disks();
    catalogue.Close();
    return disks;
}

void TDataModule1::DeleteDisk(std::string_view title) {
    CatalogueWriter catalogue = Write();
    catalogue.DeleteDisk(title);
    catalogue.Close();
}

bool TDataModule1::UpdateDiskDescription(std::string_view title, std::string_view comment,
                                         std::string_view boxname, std::string_view memo,
                                         const std::optional<std::string>& graphic) {
    CatalogueWriter catalogue = Write();
    const bool found = catalogue.UpdateDisk(
        title, {std::string(comment), std::string(boxname), std::string(memo), graphic});
    catalogue.Close();
    return found;
}

void TDataModule1::AddBox(std::string_view name) {
    CatalogueWriter catalogue = Write();
    catalogue.AddBox(name);
    catalogue.Close();
}

bool TDataModule1::RemoveBox(std::string_view name) {
    CatalogueWriter catalogue = Write();
    const bool found = catalogue.RemoveBox(name);
    catalogue.Close();
    return found;
}

}  // namespace zenolt
