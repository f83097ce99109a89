#include "search/FoundFilesModel.h"

#include <QDate>

#include <exception>

#include "platform/MessageService.h"
#include "platform/Status.h"
#include "store/Catalogue.h"

namespace zenolt {

namespace {

constexpr const char* kErrorCaption = "Zenolt";
constexpr const char* kRecordChanged =
    "The record has been changed or deleted by another program. Search again to see it as it "
    "is now.";

struct ColumnInfo {
    const char* field;
    int width;  // display width in characters
};

constexpr ColumnInfo kColumns[FoundFilesModel::kColumnCount] = {
    {"FILENAME", 254}, {"DISKNAME", 25}, {"BOXNAME", 25},  {"SUBDIRECTO", 50},
    {"SIZE", 20},      {"DATETIME", 10}, {"COMMENTS", 40},
};

// Orders two character values as the index does: bytewise, as if padded with blanks.
int ComparePadded(std::string_view a, std::string_view b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
        const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    return 0;
}

QString DateText(const DbfDate& date) {
    if (date.IsEmpty()) {
        return QString();
    }
    return QString::fromStdString(date.ToIsoText());
}

bool ParseDate(const QString& text, DbfDate* date) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *date = DbfDate{};
        return true;
    }
    const QDate parsed = QDate::fromString(trimmed, "yyyy-MM-dd");
    if (!parsed.isValid() || parsed.year() < 1 || parsed.year() > 9999) {
        return false;
    }
    *date = DbfDate{parsed.year(), parsed.month(), parsed.day()};
    return true;
}

// Opens the catalogue for reading and repeats the search; closes on destruction.
class SearchSession {
public:
    SearchSession(TDataModule1& module, const std::string& text) : module_(module) {
        module_.OpenCatalogue(CatalogueAccess::kRead);
        try {
            module_.FindFilesByName(text);
        } catch (...) {
            module_.CloseCatalogue();
            throw;
        }
    }
    ~SearchSession() {
        try {
            module_.ClearFileSearch();
        } catch (...) {
        }
        try {
            module_.CloseCatalogue();
        } catch (...) {
        }
    }
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

private:
    TDataModule1& module_;
};

}  // namespace

FoundFilesModel::FoundFilesModel(TDataModule1& module, MessageService& messages, QObject* parent)
    : QAbstractTableModel(parent), module_(module), messages_(messages) {}

const char* FoundFilesModel::FieldName(int column) {
    return column >= 0 && column < kColumnCount ? kColumns[column].field : "";
}

int FoundFilesModel::FieldWidth(int column) {
    return column >= 0 && column < kColumnCount ? kColumns[column].width : 0;
}

void FoundFilesModel::Start(const std::string& text) {
    beginResetModel();
    text_ = text;
    rows_.clear();
    at_end_ = true;
    try {
        rows_ = ReadBatch();
    } catch (...) {
        rows_.clear();
        at_end_ = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

void FoundFilesModel::Clear() {
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    at_end_ = true;
    endResetModel();
}

FoundFilesModel::Row FoundFilesModel::ReadRow() const {
    const TWorkArea& files = module_.FileArea;
    Row row;
    row.recno = files.RecNo();
    row.filename = files.GetString("FILENAME");
    row.diskname = files.GetString("DISKNAME");
    row.boxname = files.GetString("BOXNAME");
    row.subdirectory = files.GetString("SUBDIRECTO");
    row.size = files.GetInt64("SIZE");
    row.datetime = files.GetDate("DATETIME");
    row.comments = files.GetString("COMMENTS");
    row.treeposition = files.GetInt64("TREEPOSITI");
    return row;
}

std::vector<FoundFilesModel::Row> FoundFilesModel::ReadBatch() {
    TWorkArea& files = module_.FileArea;
    if (rows_.empty()) {
        ThrowIfError(files.GoTop());
    } else {
        // Back to just after the last row held: the first (name, record number) above it.
        const Row& last = rows_.back();
        bool found = false;
        ThrowIfError(files.Seek(last.filename, &found));
        while (!files.Eof()) {
            const int order = ComparePadded(files.GetString("FILENAME"), last.filename);
            if (order > 0 || (order == 0 && files.RecNo() > last.recno)) {
                break;
            }
            ThrowIfError(files.Skip());
        }
    }
    std::vector<Row> batch;
    while (!files.Eof() && batch.size() < static_cast<size_t>(batch_)) {
        batch.push_back(ReadRow());
        ThrowIfError(files.Skip());
    }
    at_end_ = files.Eof();
    return batch;
}

bool FoundFilesModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && !at_end_;
}

void FoundFilesModel::fetchMore(const QModelIndex& parent) {
    // Never inside someone else's use of the catalogue (the first batch is read by Start).
    if (parent.isValid() || at_end_ || module_.IsOpen()) {
        return;
    }
    std::vector<Row> batch;
    try {
        SearchSession session(module_, text_);
        batch = ReadBatch();
    } catch (const std::exception& e) {
        at_end_ = true;  // one message, not one per scroll step
        ReportError(e.what());
        return;
    }
    if (batch.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(batch.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(batch.begin()),
                 std::make_move_iterator(batch.end()));
    endInsertRows();
}

int FoundFilesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int FoundFilesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FoundFilesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= kColumnCount) {
        return QVariant();
    }
    const Row& row = rows_[size_t(index.row())];
    if (role == Qt::TextAlignmentRole) {
        return index.column() == kSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return QVariant();
    }
    switch (index.column()) {
        case kFileName:
            return QString::fromStdString(row.filename);
        case kDiskName:
            return QString::fromStdString(row.diskname);
        case kBoxName:
            return QString::fromStdString(row.boxname);
        case kSubdirectory:
            return QString::fromStdString(row.subdirectory);
        case kSize:
            return QString::number(row.size);
        case kDateTime:
            return DateText(row.datetime);
        case kComments:
            return QString::fromStdString(row.comments);
        default:
            return QVariant();
    }
}

QVariant FoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (orientation == Qt::Horizontal) {
        return QString(FieldName(section));
    }
    return QString();  // the row indicator carries no number
}

Qt::ItemFlags FoundFilesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool FoundFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= kColumnCount) {
        return false;
    }
    if (data(index, Qt::EditRole) == value.toString()) {
        return true;  // nothing changed, nothing to store
    }
    if (!Store(index.row(), index.column(), value.toString())) {
        return false;
    }
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumnCount - 1));
    return true;
}

bool FoundFilesModel::GoToShownRecord(const Row& row) {
    TWorkArea& files = module_.FileArea;
    if (row.recno == 0 || row.recno > files.RecCount()) {
        ReportError(kRecordChanged);
        return false;
    }
    ThrowIfError(files.Go(row.recno));
    const bool same = !files.Deleted() && files.GetString("FILENAME") == row.filename &&
                      files.GetString("DISKNAME") == row.diskname &&
                      files.GetString("SUBDIRECTO") == row.subdirectory &&
                      files.GetInt64("TREEPOSITI") == row.treeposition;
    if (!same) ReportError(kRecordChanged);
    return same;
}

bool FoundFilesModel::Store(int row_number, int column, const QString& value) {
    Row& row = rows_[size_t(row_number)];
    int64_t size = 0;
    DbfDate date;
    if (column == kSize) {
        bool ok = false;
        size = value.trimmed().toLongLong(&ok);
        if (!ok) {
            ReportError("'" + value.toStdString() + "' is not a valid integer value");
            return false;
        }
    } else if (column == kDateTime && !ParseDate(value, &date)) {
        ReportError("'" + value.toStdString() + "' is not a valid date");
        return false;
    }
    try {
        CatalogueWriteGuard guard(module_);
        TWorkArea& files = module_.FileArea;
        if (!GoToShownRecord(row)) return false;
        const char* field = FieldName(column);
        if (column == kSize) {
            files.SetInt(field, size);
        } else if (column == kDateTime) {
            files.SetDate(field, date);
        } else {
            files.SetString(field, value.toStdString());
        }
        ThrowIfError(files.Post());
        ThrowIfError(files.Flush(true));
        row = ReadRow();  // as stored: a long text is cut to its field
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
    return true;
}

bool FoundFilesModel::DeleteRow(int row_number) {
    if (row_number < 0 || row_number >= rowCount()) {
        return false;
    }
    if (!messages_.Confirm("Confirm", kDeleteQuestion)) {
        return false;
    }
    const Row& row = rows_[size_t(row_number)];
    try {
        CatalogueWriteGuard guard(module_);
        TWorkArea& files = module_.FileArea;
        if (!GoToShownRecord(row)) return false;
        ThrowIfError(files.Delete());
        ThrowIfError(files.Flush(true));
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
    beginRemoveRows(QModelIndex(), row_number, row_number);
    rows_.erase(rows_.begin() + row_number);
    endRemoveRows();
    return true;
}

void FoundFilesModel::ReportError(const std::string& text) {
    messages_.ShowMessage(kErrorCaption, text, MessageKind::kError);
}

}  // namespace zenolt
