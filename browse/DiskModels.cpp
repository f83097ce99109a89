/*
 * Two Qt models over one shared, read-only DiskContents. FolderTreeModel uses each folder's index
 * as the internal id and precomputes each folder's row under its parent, so parent() never has to
 * search. EntryListModel lists one folder's entries, with an archive's entries as its children,
 * and uses entry index + 1 as the internal id. Arrange builds the sorted rows_ and the row_of_
 * lookup whenever the folder or the sort changes. sort re-points persistent indexes so that
 * selections stay on the same entries.
 */
#include "browse/DiskModels.h"

#include <QApplication>
#include <QIcon>

#include <QFont>
#include <QStyle>

#include <algorithm>
#include <tuple>

#include <map>
#include "platform/Text.h"

namespace zenolt::browse {

namespace {

// Icons are asked for on every paint of every row: each made once.
QIcon StandardIcon(QStyle::StandardPixmap which) {
    // Static cache keyed by pixmap kind; each icon is fetched from the application style on its
    // first request.
    static std::map<int, QIcon> icons;
    auto [at, added] = icons.try_emplace(int(which));
    if (added) at->second = QApplication::style()->standardIcon(which);
    return at->second;
}

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// ---- folders

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void FolderTreeModel::SetContents(SharedContents contents) {
    beginResetModel();
    contents_ = std::move(contents);
    row_in_parent_.clear();
    if (contents_) {
        const auto& folders = contents_->folders();
        row_in_parent_.assign(folders.size(), 0);
        for (const DiskFolder& f : folders) {
            for (size_t r = 0; r < f.folders.size(); ++r) {
                // The root is nobody's child, so its slot stays 0; IndexOfFolder also gives folder
                // 0 row 0.
                row_in_parent_[size_t(f.folders[r])] = int(r);
            }
        }
    }
    endResetModel();
}

int FolderTreeModel::FolderAt(const QModelIndex& index) const {
    return index.isValid() && contents_ ? int(index.internalId()) : -1;
}

QModelIndex FolderTreeModel::IndexOfFolder(int folder) const {
    if (!contents_ || folder < 0 || folder >= int(contents_->folders().size())) return {};
    return createIndex(folder == 0 ? 0 : row_in_parent_[size_t(folder)], 0, quintptr(folder));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!contents_ || row < 0 || column != 0) return {};
    // There is a single top-level row: the root, folder 0.
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    const DiskFolder& f = contents_->folders()[size_t(parent.internalId())];
    return row < int(f.folders.size()) ? createIndex(row, 0, quintptr(f.folders[size_t(row)]))
                                       : QModelIndex();
}

QModelIndex FolderTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid() || !contents_) return {};
    const int parent = contents_->folders()[size_t(index.internalId())].parent;
    // The root's parent is -1, which becomes the invalid index, meaning top level.
    return parent < 0 ? QModelIndex() : IndexOfFolder(parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!contents_) return 0;
    if (!parent.isValid()) return 1;
    return int(contents_->folders()[size_t(parent.internalId())].folders.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !contents_) return {};
    const int folder = int(index.internalId());
    const DiskFolder& f = contents_->folders()[size_t(folder)];
    // The root has an empty name, so it shows the disk's title instead.
    if (role == Qt::DisplayRole) return folder == 0 ? Text(contents_->title()) : Text(f.name);
    if (role == Qt::ToolTipRole) return Text(f.path);
    if (role == Qt::DecorationRole) {
        return StandardIcon(folder == 0 ? QStyle::SP_DriveHDIcon : QStyle::SP_DirIcon);
    }
    return {};
}

QVariant FolderTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QStringLiteral("Folders");
    }
    return {};
}

// ---- entries

EntryListModel::EntryListModel(QObject* parent) : QAbstractItemModel(parent) {}

void EntryListModel::SetFolder(SharedContents contents, int folder) {
    beginResetModel();
    contents_ = std::move(contents);
    // A null contents or an out-of-range folder both become -1, and the list shows no rows.
    folder_ = contents_ && folder >= 0 && folder < int(contents_->folders().size()) ? folder : -1;
    Arrange();
    endResetModel();
}

void EntryListModel::Arrange() {
    row_of_.clear();
    rows_.clear();
    if (folder_ < 0) return;
    // Sized for every entry of the disk; entries outside this folder keep -1, so IndexOfEntry
    // gives an invalid index for them.
    row_of_.assign(contents_->entries().size(), -1);
    rows_ = contents_->folders()[size_t(folder_)].entries;
    const std::vector<DiskEntry>& e = contents_->entries();
    // Folders first, as file managers list them; then the chosen column, else walk (name) order.
    const auto by_column = [&](int a, int b) {
        const DiskEntry& x = e[size_t(a)];
        const DiskEntry& y = e[size_t(b)];
        switch (sort_column_) {
            case kName:
                return AsciiLower(x.name) < AsciiLower(y.name);
            case kSize:
                // An unknown size counts as -1, so in ascending order it comes before a zero-byte
                // file.
                return x.size.value_or(-1) < y.size.value_or(-1);
            case kDate:
                return std::tie(x.date.year, x.date.month, x.date.day) <
                       std::tie(y.date.year, y.date.month, y.date.day);
            case kAttributes:
                return AttributeLetters(x.attr) < AttributeLetters(y.attr);
            case kKind:
                // Kind sorts by how many archive entries lie inside: plain files (0) come before
                // archives.
                return x.inside.size() < y.inside.size();
        }
        return false;
    };
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
        const bool fa = e[size_t(a)].IsFolder(), fb = e[size_t(b)].IsFolder();
        // Checked before the order is applied, so descending order reverses only the column
        // comparison and folders still come first.
        if (fa != fb) return fa;
        return sort_order_ == Qt::AscendingOrder ? by_column(a, b) : by_column(b, a);
    });
    for (size_t r = 0; r < rows_.size(); ++r) {
        row_of_[size_t(rows_[r])] = int(r);
        const std::vector<int>& inside = e[size_t(rows_[r])].inside;
        // Archive entries are children of their archive's row, so their row is their position in
        // inside, not in rows_.
        for (size_t i = 0; i < inside.size(); ++i) row_of_[size_t(inside[i])] = int(i);
    }
}

void EntryListModel::sort(int column, Qt::SortOrder order) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Captured after layoutAboutToBeChanged and before Arrange, while the indexes still carry
    // their old rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entries;
    // EntryAt reads only the internal id, so each entry is known no matter how its row changes.
    for (const QModelIndex& at : before) entries.push_back(EntryAt(at));
    sort_column_ = column;
    sort_order_ = order;
    Arrange();
    QModelIndexList after;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QModelIndex moved = IndexOfEntry(entries[i]);
        // Each index keeps its column; an entry no longer listed gets an invalid index.
        after << (moved.isValid() ? moved.siblingAtColumn(before[int(i)].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int EntryListModel::EntryAt(const QModelIndex& index) const {
    // The internal id is entry + 1, so subtracting 1 gives the entry index.
    return index.isValid() && folder_ >= 0 ? int(index.internalId() - 1) : -1;
}

QModelIndex EntryListModel::IndexOfEntry(int entry) const {
    if (folder_ < 0 || entry < 0 || entry >= int(row_of_.size()) || row_of_[size_t(entry)] < 0) {
        return {};
    }
    return createIndex(row_of_[size_t(entry)], 0, quintptr(entry + 1));
}

QModelIndex EntryListModel::index(int row, int column, const QModelIndex& parent) const {
    if (folder_ < 0 || row < 0 || column < 0 || column >= kColumnCount) return {};
    const std::vector<int>& rows =
        parent.isValid() ? contents_->entries()[size_t(parent.internalId() - 1)].inside : rows_;
    // Only column 0 has children, so views place the expand arrow on the Name column only.
    if (parent.isValid() && parent.column() != 0) return {};
    return row < int(rows.size()) ? createIndex(row, column, quintptr(rows[size_t(row)] + 1))
                                  : QModelIndex();
}

QModelIndex EntryListModel::parent(const QModelIndex& index) const {
    if (!index.isValid() || folder_ < 0) return {};
    // An archive entry's parent is its archive's row in the folder list; other entries are at top
    // level.
    const int archive = contents_->entries()[size_t(index.internalId() - 1)].archive;
    return archive < 0 ? QModelIndex() : IndexOfEntry(archive);
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    if (folder_ < 0) return 0;
    if (!parent.isValid()) return int(rows_.size());
    if (parent.column() != 0) return 0;
    return int(contents_->entries()[size_t(parent.internalId() - 1)].inside.size());
}

int EntryListModel::columnCount(const QModelIndex&) const { return kColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    const int entry = EntryAt(index);
    if (entry < 0) return {};
    const DiskEntry& e = contents_->entries()[size_t(entry)];
    // Italic for archive entries in every column, checked before the column is looked at.
    if (role == Qt::FontRole && e.IsArchived()) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    // Every column's tooltip is the entry's full path on the disk.
    if (role == Qt::ToolTipRole) return Text(contents_->PathOf(entry));
    switch (index.column()) {
        case kName:
            if (role == Qt::DisplayRole) return Text(e.name);
            if (role == Qt::DecorationRole) {
                return StandardIcon(e.IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
            }
            break;
        case kSize:
            // Folders, and entries without a size, show an empty size cell.
            if (role == Qt::DisplayRole && e.size && !e.IsFolder()) {
                return Text(SizeWithUnits(*e.size));
            }
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case kDate:
            if (role == Qt::DisplayRole) return Text(e.date.ToIsoText());
            break;
        case kAttributes:
            if (role == Qt::DisplayRole) return Text(AttributeLetters(e.attr));
            break;
        case kKind:
            if (role == Qt::DisplayRole) {
                // Checked in this order: a folder, then an archive entry, then a file with entries
                // inside, else a plain file.
                return e.IsFolder()        ? QStringLiteral("Folder")
                       : e.IsArchived()    ? QStringLiteral("In archive")
                       : !e.inside.empty() ? QStringLiteral("Archive")
                                           : QStringLiteral("File");
            }
            break;
    }
    return {};
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[] = {"Name", "Size", "Date", "Attributes", "Kind"};
    // Sections outside 0..4 get no title.
    return section >= 0 && section < kColumnCount ? QString(kTitles[section]) : QVariant();
}

}  // namespace zenolt::browse
