#pragma once
// FoundFilesModel: the Files records a name search selects, as the rows of the results grid.
//
// Rows are read on demand: a search reads its first batch while the catalogue is open, and
// each later batch (fetchMore, as the grid scrolls) opens the catalogue for reading, repeats
// the search, seeks to just after the last row it holds, reads the next batch and closes again.
// So no lock is held between batches, and a result of a million rows costs only what the user
// scrolls through. Rows come in FILENAME order; equal names follow by record number, which is
// how the index orders them, and is what the resumption after a batch relies on.
//
// Each stored edit or deletion takes the write lock for itself (a writer handle), checks
// that the record at the row's number is still the one shown (another program may have removed
// or packed it since), stores, flushes and closes. A deleted row leaves the grid; marked records
// are hidden from the search, so it does not come back.
//
// Columns: name, disk, box, directory, size, date (shown and edited as
// YYYY-MM-DD, empty for an empty date), comments.

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <vector>

#include "store/Catalogue.h"

namespace zenolt {

class MessageService;

class FoundFilesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kFileName, kDiskName, kBoxName, kSubdirectory, kSize, kDateTime, kComments };
    static constexpr int kColumnCount = 7;
    static constexpr int kDefaultBatch = 256;
    static constexpr const char* kDeleteQuestion = "Delete record?";

    FoundFilesModel(Catalogue& module, MessageService& messages, QObject* parent = nullptr);

    // The field name of a column (also its title) and its width in characters.
    static const char* FieldName(int column);
    static int FieldWidth(int column);

    // Starts a result: opens the catalogue for reading, reads the first batch of the search and
    // closes it again. Throws ZenoltError when reading fails.
    void Start(const std::string& text);
    // Empties the model (after the window closed).
    void Clear();
    void SetBatchSize(int rows) { batch_ = rows < 1 ? 1 : rows; }

    // Asks "Delete record?" and, on yes, marks the row's record deleted and drops the row.
    // True when it was deleted.
    bool DeleteRow(int row);

    uint32_t RecNo(int row) const { return rows_.at(size_t(row)).recno; }

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Row {
        uint32_t recno = 0;
        FileRecord record;  // as stored; its names tell that the record is still the same
    };

    // Reads up to batch_ rows of the search, resuming after the last row held.
    std::vector<Row> ReadBatch();
    // Stores value into the row's record under the write lock; false (after a message) when it
    // cannot.
    bool Store(int row, int column, const QString& value);
    void ReportError(const std::string& text);

    Catalogue& module_;
    MessageService& messages_;
    std::string text_;
    std::vector<Row> rows_;
    bool at_end_ = true;
    int batch_ = kDefaultBatch;
};

}  // namespace zenolt
