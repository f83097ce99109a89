/*
 * Shows the Files records found by a name search in a grid, reading them in batches and writing
 * back each cell edit or row deletion. Start runs the search and reads the first batch. fetchMore
 * adds later batches, each resuming just after the name and record number of the last row held.
 * setData checks the new text, then Store writes the one changed field under a write lock that is
 * taken and released for that edit alone. DeleteRow asks for confirmation before marking the
 * record deleted. All failures are reported through the MessageService as one error box.
 */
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

// The Files column each grid column shows.
constexpr FileColumn kColumns[FoundFilesModel::kColumnCount] = {
    FileColumn::kFileName, FileColumn::kDiskName, FileColumn::kBoxName,  FileColumn::kSubdirectory,
    FileColumn::kSize,     FileColumn::kDateTime, FileColumn::kComments,
};
// Dates are shown as ISO text, so this width replaces the stored field's width for the date
// column.
constexpr int kDateWidth = 10;  // YYYY-MM-DD

QString DateText(const DbfDate& date) {
    // An empty date shows as a blank cell rather than as text.
    if (date.IsEmpty()) {
        return QString();
    }
    return QString::fromStdString(date.ToIsoText());
}

bool ParseDate(const QString& text, DbfDate* date) {
    const QString trimmed = text.trimmed();
    // A blank entry stands for an empty date and is accepted, just as a blank cell is shown for
    // one.
    if (trimmed.isEmpty()) {
        *date = DbfDate{};
        return true;
    }
    const QDate parsed = QDate::fromString(trimmed, "yyyy-MM-dd");
    // Text that does not fit the yyyy-MM-dd pattern, or a day past its month's end, makes QDate
    // invalid. Years are kept to 1 through 9999 so the value can be written back as four-digit ISO
    // text.
    if (!parsed.isValid() || parsed.year() < 1 || parsed.year() > 9999) {
        return false;
    }
    *date = DbfDate{parsed.year(), parsed.month(), parsed.day()};
    return true;
}

}  // namespace

FoundFilesModel::FoundFilesModel(Catalogue& module, MessageService& messages, QObject* parent)
    : QAbstractTableModel(parent), module_(module), messages_(messages) {}

const char* FoundFilesModel::FieldName(int column) {
    // An out-of-range column gets an empty name, which headerData then shows as an empty title.
    return column >= 0 && column < kColumnCount ? zenolt::Column(kColumns[column]).name : "";
}

int FoundFilesModel::FieldWidth(int column) {
    if (column == kDateTime) return kDateWidth;
    return column >= 0 && column < kColumnCount ? zenolt::Column(kColumns[column]).width : 0;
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

std::vector<FoundFilesModel::Row> FoundFilesModel::ReadBatch() {
    CatalogueReader catalogue = module_.Read();
    // A later batch repeats the search from just after the last row held.
    TableCursor files =
        rows_.empty()
            ? catalogue.FindFiles(text_)
            : catalogue.FindFilesAfter(text_, rows_.back().record.filename, rows_.back().recno);
    std::vector<Row> batch;
    // Stops after batch_ rows. For example, with 256 rows held, the next call reads rows 257 to
    // 512.
    for (; !files.Eof() && batch.size() < static_cast<size_t>(batch_); files.Next()) {
        batch.push_back(Row{files.RecNo(), files.File()});
    }
    // Cleared here only while rows remain, so canFetchMore stays true until a read reaches the
    // end.
    at_end_ = files.Eof();
    catalogue.Close();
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
        batch = ReadBatch();
    } catch (const std::exception& e) {
        // Marking the end makes canFetchMore false, so the view stops asking for more.
        at_end_ = true;  // one message, not one per scroll step
        ReportError(e.what());
        return;
    }
    // The end was reached with nothing new, and at_end_ is already set, so no insert is signalled.
    if (batch.empty()) {
        return;
    }
    const int first = static_cast<int>(rows_.size());
    // Appends after the existing rows. For example, 256 rows held and a batch of 100 gives the
    // inserted range 256 to 355.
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
    const FileRecord& row = rows_[size_t(index.row())].record;
    if (role == Qt::TextAlignmentRole) {
        return index.column() == kSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The edit role returns the same text as the display, so an editor opens on the value as it is
    // shown.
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
            // A record without a size shows 0.
            return QString::number(row.size.value_or(0));
        case kDateTime:
            return DateText(row.datetime);
        case kComments:
            return QString::fromStdString(row.comments);
        default:
            return QVariant();
    }
}

QVariant FoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal) {
        // The title stands over its values.
        return section == kSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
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
    // Every valid cell can be edited. Store works out how to write each column.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

bool FoundFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount() ||
        index.column() >= kColumnCount) {
        return false;
    }
    // Comparing with the shown text avoids taking the write lock when the editor is closed
    // unchanged.
    if (data(index, Qt::EditRole) == value.toString()) {
        return true;  // nothing changed, nothing to store
    }
    if (!Store(index.row(), index.column(), value.toString())) {
        return false;
    }
    // The whole row is refreshed because Store replaces the row's entire record with the one as
    // stored.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), kColumnCount - 1));
    return true;
}

bool FoundFilesModel::Store(int row_number, int column, const QString& value) {
    Row& row = rows_[size_t(row_number)];
    int64_t size = 0;
    DbfDate date;
    // Input is checked before any lock is taken. A size is trimmed first, so " 42 " gives 42,
    // while "4k" is refused.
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
    FileEdit edit;
    const std::string text = value.toStdString();
    switch (column) {
        case kFileName:
            edit.filename = text;
            break;
        case kDiskName:
            edit.diskname = text;
            break;
        case kBoxName:
            edit.boxname = text;
            break;
        case kSubdirectory:
            edit.subdirectory = text;
            break;
        case kSize:
            edit.size = size;
            break;
        case kDateTime:
            edit.datetime = date;
            break;
        // setData has already limited column to the seven columns, so this branch is reached only
        // for comments.
        default:
            edit.comments = text;
            break;
    }
    try {
        // The write lock is taken for this edit alone.
        CatalogueWriter catalogue = module_.Write();
        FileRecord stored;
        // False means the record at recno no longer matches row.record. The grid row is then left
        // as it was.
        if (!catalogue.UpdateFile(row.recno, row.record, edit, &stored)) {
            // The writer is closed before the message, so the lock is not held while the box
            // waits.
            catalogue.Close();
            ReportError(kRecordChanged);
            return false;
        }
        // Keeping the stored form lets the next edit or deletion compare against what is really in
        // the file.
        row.record = std::move(stored);  // as stored: a long text is cut to its field
        catalogue.Close();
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
        CatalogueWriter catalogue = module_.Write();
        const bool deleted = catalogue.DeleteFile(row.recno, row.record);
        // The writer is closed before deleted is checked, so the lock is released before any
        // message appears.
        catalogue.Close();
        if (!deleted) {
            ReportError(kRecordChanged);
            return false;
        }
    } catch (const std::exception& e) {
        ReportError(e.what());
        return false;
    }
    // The row leaves the grid only after the record has been marked deleted.
    beginRemoveRows(QModelIndex(), row_number, row_number);
    rows_.erase(rows_.begin() + row_number);
    endRemoveRows();
    return true;
}

void FoundFilesModel::ReportError(const std::string& text) {
    messages_.ShowMessage(kErrorCaption, text, MessageKind::kError);
}

}  // namespace zenolt
