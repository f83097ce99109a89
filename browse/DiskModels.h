#pragma once
// The models of one opened disk (a DiskContents held in memory):
//   FolderTreeModel - its folders as a tree, one top row for the root (titled with the disk);
//   EntryListModel  - one folder's entries (subfolders first, then files, in walk order), an
//   archive's
//                     entries as its children, marked "In archive". Columns: name, size with
//                     units, date, attributes, kind.
// Both read nothing from the catalogue: opening a disk is one read of its DISKNAME range.

#include <QAbstractItemModel>

#include <memory>

#include "browse/DiskContents.h"

namespace zenolt::browse {

using SharedContents = std::shared_ptr<const DiskContents>;

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    void SetContents(SharedContents contents);  // null: empty
    const SharedContents& Contents() const { return contents_; }
    int FolderAt(const QModelIndex& index) const;  // -1 for none
    QModelIndex IndexOfFolder(int folder) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    SharedContents contents_;
    std::vector<int> row_in_parent_;  // per folder
};

class EntryListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { kName, kSize, kDate, kAttributes, kKind };
    static constexpr int kColumnCount = 5;

    explicit EntryListModel(QObject* parent = nullptr);

    // Shows a folder of the contents (-1 or null contents: nothing).
    void SetFolder(SharedContents contents, int folder);
    int Folder() const { return folder_; }
    int EntryAt(const QModelIndex& index) const;  // -1 for none
    QModelIndex IndexOfEntry(int entry) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // By a column, folders always first; column -1: walk order. An archive's entries keep
    // theirs.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void Arrange();  // rows_ and row_of_ for the folder and the sort

    // internal id: entry index + 1
    SharedContents contents_;
    int folder_ = -1;
    int sort_column_ = -1;
    Qt::SortOrder sort_order_ = Qt::AscendingOrder;
    std::vector<int> rows_;    // the folder's entries as listed
    std::vector<int> row_of_;  // per entry of the folder (and its archives): its row
};

}  // namespace zenolt::browse
