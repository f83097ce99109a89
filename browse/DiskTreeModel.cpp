/*
 * Two-level model: top rows are box groups and their children are disks. Internal id 0 marks a
 * group row, and a disk row's id is its group's row + 1, so parent() finds the group from the id
 * alone. Load rebuilds the groups from the Boxes and Disks tables and carries known counts over by
 * disk title. counts_ runs parallel to disks_; SetCount or CountNext fill it one disk at a time
 * and signal only the Entries cell.
 */
#include "browse/DiskTreeModel.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QStyle>

#include <algorithm>
#include <map>

#include "browse/DiskContents.h"
#include "platform/Drives.h"

namespace zenolt::browse {

namespace {

// Icons are asked for on every paint of every row: each made once.
QIcon StandardIcon(QStyle::StandardPixmap which) {
    static std::map<int, QIcon> icons;
    auto [at, added] = icons.try_emplace(int(which));
    if (added) at->second = QApplication::style()->standardIcon(which);
    return at->second;
}

constexpr quintptr kGroupRow = 0;  // internal id of a box row; a disk row's is its group + 1

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

DiskTreeModel::DiskTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

void DiskTreeModel::Load(CatalogueReader& catalogue, bool keep_counts) {
    std::vector<BoxRow> boxes = catalogue.Boxes();
    std::vector<DiskRow> disks = catalogue.Disks();
    // Counts already read stay while the disk is the same.
    std::map<std::string, uint32_t> known;
    // Counts are gathered by title before disks_ is replaced; with keep_counts false the loop
    // never runs, so every count starts empty.
    for (size_t i = 0; keep_counts && i < disks_.size(); ++i) {
        if (counts_[i]) known[disks_[i].diskname] = *counts_[i];
    }
    beginResetModel();
    disks_ = std::move(disks);
    counts_.assign(disks_.size(), std::nullopt);
    box_names_.clear();
    groups_.clear();
    std::map<std::string, size_t> group_of;
    for (const BoxRow& b : boxes) {
        // Boxes with empty names and repeated names are skipped; each remaining box keeps its
        // first position in the Boxes table.
        if (b.boxname.empty() || group_of.count(b.boxname)) continue;
        group_of[b.boxname] = groups_.size();
        groups_.push_back({b.boxname, true, {}});
        // box_names_ holds only boxes from the Boxes table; boxes named only by a disk are added
        // below and are left out of it.
        box_names_.push_back(b.boxname);
    }
    for (const DiskRow& d : disks_) {
        if (!d.boxname.empty() && !group_of.count(d.boxname)) {
            group_of[d.boxname] = groups_.size();
            // Boxes named only by a disk follow, in the order their first disk appears, and are
            // marked not listed.
            groups_.push_back({d.boxname, false, {}});
        }
    }
    // The "No box" group is always last and exists even with no disks. Example: Boxes A, B and
    // disks in A, C and none give the rows A, B, C, No box.
    group_of[""] = groups_.size();
    groups_.push_back({"", false, {}});
    for (size_t i = 0; i < disks_.size(); ++i) {
        // Every disk's box, empty included, has a group, so each disk lands in exactly one group.
        groups_[group_of[disks_[i].boxname]].disks.push_back(int(i));
        const auto count = known.find(disks_[i].diskname);
        if (count != known.end()) counts_[i] = count->second;
    }
    endResetModel();
}

bool DiskTreeModel::CountNext(CatalogueReader& catalogue) {
    for (size_t i = 0; i < disks_.size(); ++i) {
        if (counts_[i]) continue;
        // Counts one disk per call and then returns, so a caller loops until it gets false.
        SetCount(disks_[i].diskname, CountDiskEntries(catalogue, disks_[i].diskname));
        return true;
    }
    return false;
}

void DiskTreeModel::SetCount(const std::string& title, uint32_t count) {
    for (size_t i = 0; i < disks_.size(); ++i) {
        // Every disk with this title gets the count, not just the first.
        if (disks_[i].diskname != title) continue;
        counts_[i] = count;
        // Only the Entries cell of the row is signalled.
        const QModelIndex at = IndexOfDisk(title).siblingAtColumn(kEntries);
        emit dataChanged(at, at, {Qt::DisplayRole});
    }
}

void DiskTreeModel::ForgetCount(const std::string& title) {
    for (size_t i = 0; i < disks_.size(); ++i) {
        if (disks_[i].diskname == title) counts_[i].reset();
    }
}

std::vector<std::string> DiskTreeModel::UncountedDisks() const {
    std::vector<std::string> titles;
    for (size_t i = 0; i < disks_.size(); ++i) {
        if (!counts_[i]) titles.push_back(disks_[i].diskname);
    }
    return titles;
}

bool DiskTreeModel::CountsKnown() const {
    // True when there are no disks, as all_of is on an empty range.
    return std::all_of(counts_.begin(), counts_.end(), [](const auto& c) { return c.has_value(); });
}

const DiskRow* DiskTreeModel::DiskAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kGroupRow) return nullptr;
    // A disk row's id minus 1 is its group, and its row is its position in that group's disks.
    const Group& g = groups_[size_t(index.internalId() - 1)];
    return &disks_[size_t(g.disks[size_t(index.row())])];
}

std::optional<std::string> DiskTreeModel::BoxAt(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() != kGroupRow) return std::nullopt;
    // A group row's row number is its group's index.
    return groups_[size_t(index.row())].box;
}

QModelIndex DiskTreeModel::IndexOfDisk(const std::string& title) const {
    for (size_t g = 0; g < groups_.size(); ++g) {
        const std::vector<int>& disks = groups_[g].disks;
        for (size_t r = 0; r < disks.size(); ++r) {
            if (disks_[size_t(disks[r])].diskname == title) {
                // Only the first disk with the title is found, and the index is made in column 0.
                return createIndex(int(r), 0, quintptr(g + 1));
            }
        }
    }
    return {};
}

std::optional<uint32_t> DiskTreeModel::EntryCount(const std::string& title) const {
    for (size_t i = 0; i < disks_.size(); ++i) {
        // nullopt both when no disk has the title and when its count is not read yet.
        if (disks_[i].diskname == title) return counts_[i];
    }
    return std::nullopt;
}

std::vector<std::string> DiskTreeModel::BoxNames() const { return box_names_; }

QModelIndex DiskTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumnCount) return {};
    if (!parent.isValid()) {
        // Every column of a group row gets id 0.
        return row < int(groups_.size()) ? createIndex(row, column, kGroupRow) : QModelIndex();
    }
    // Disk rows have no children.
    if (parent.internalId() != kGroupRow) return {};
    const Group& g = groups_[size_t(parent.row())];
    return row < int(g.disks.size()) ? createIndex(row, column, quintptr(parent.row() + 1))
                                     : QModelIndex();
}

QModelIndex DiskTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == kGroupRow) return {};
    // Id minus 1 is the group's row; the parent is given in column 0.
    return createIndex(int(index.internalId() - 1), 0, kGroupRow);
}

int DiskTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(groups_.size());
    // Only column 0 of a group row has children.
    if (parent.column() != 0 || parent.internalId() != kGroupRow) return 0;
    return int(groups_[size_t(parent.row())].disks.size());
}

int DiskTreeModel::columnCount(const QModelIndex&) const { return kColumnCount; }

QVariant DiskTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const DiskRow* disk = DiskAt(index);
    if (disk == nullptr) {
        // Here the row number is the group's index.
        const Group& g = groups_[size_t(index.row())];
        if (index.column() != kTitle) {
            if (role == Qt::DisplayRole && index.column() == kEntries) {
                // The Entries column of a group row shows its disk count: "1 disk", "3 disks".
                return g.disks.size() == 1 ? QStringLiteral("1 disk")
                                           : QStringLiteral("%1 disks").arg(g.disks.size());
            }
            return {};
        }
        // The empty box shows as "No box" and, below, in italics.
        if (role == Qt::DisplayRole) return g.box.empty() ? QString(kNoBox) : Text(g.box);
        if (role == Qt::DecorationRole) {
            return StandardIcon(QStyle::SP_DirIcon);
        }
        if (role == Qt::FontRole && g.box.empty()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    }
    // The disk's position in disks_, from pointer difference, also indexes counts_.
    const size_t i = size_t(disk - disks_.data());
    switch (index.column()) {
        case kTitle:
            if (role == Qt::DisplayRole) return Text(disk->diskname);
            if (role == Qt::DecorationRole) {
                const QStyle::StandardPixmap kind =
                    disk->disktype == dkFloppy  ? QStyle::SP_DriveFDIcon
                    : disk->disktype == dkCDRom ? QStyle::SP_DriveCDIcon
                                                : QStyle::SP_DriveHDIcon;
                return StandardIcon(kind);
            }
            if (role == Qt::ToolTipRole && !disk->comment.empty()) return Text(disk->comment);
            break;
        case kEntries:
            // An uncounted disk shows an empty cell; a known count is formatted in the current
            // locale.
            if (role == Qt::DisplayRole && counts_[i]) return QLocale().toString(*counts_[i]);
            if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
            break;
        case kDate:
            if (role == Qt::DisplayRole) return Text(disk->entrydate.ToIsoText());
            break;
    }
    return {};
}

QVariant DiskTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kTitles[] = {"Disk", "Entries", "Catalogued"};
    return section >= 0 && section < kColumnCount ? QString(kTitles[section]) : QVariant();
}

}  // namespace zenolt::browse
