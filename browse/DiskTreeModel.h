#pragma once
// DiskTreeModel: the catalogue's storage boxes, each with its disks, and "No box" for disks in
// none. Columns: title (with the disk kind's icon), entries, date catalogued. Boxes come in
// BOXNAME order, then boxes only a disk names, then "No box"; disks in DISKNAME order.
//
// Load() reads Boxes and Disks (small tables) through an open reader. Entry counts come later,
// disk by disk (SetCount, from DiskCounter; or CountNext), so a catalogue of many disks opens at
// once; a count not yet read shows as empty.

#include <QAbstractItemModel>

#include <optional>
#include <string>
#include <vector>

#include "store/Catalogue.h"

namespace zenolt::browse {

class DiskTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { kTitle, kEntries, kDate };
    static constexpr int kColumnCount = 3;
    static constexpr const char* kNoBox = "No box";

    explicit DiskTreeModel(QObject* parent = nullptr);

    // keep_counts: counts already read stay for disks still there (the window's own edits);
    // false after another program changed the catalogue.
    void Load(CatalogueReader& catalogue, bool keep_counts = true);
    // Reads the count of the next disk without one; false when every count is known.
    bool CountNext(CatalogueReader& catalogue);
    bool CountsKnown() const;
    void SetCount(const std::string& title, uint32_t count);
    void ForgetCount(const std::string& title);
    std::vector<std::string> UncountedDisks() const;

    // The disk a row shows, or null for a box row.
    const DiskRow* DiskAt(const QModelIndex& index) const;
    // The box a box row shows ("" for "No box"), or nullopt for a disk row.
    std::optional<std::string> BoxAt(const QModelIndex& index) const;
    QModelIndex IndexOfDisk(const std::string& title) const;
    std::optional<uint32_t> EntryCount(const std::string& title) const;
    std::vector<std::string> BoxNames() const;  // the boxes of the Boxes table
    int DiskCount() const { return int(disks_.size()); }

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Group {
        std::string box;  // "" for "No box"
        bool listed = false;
        std::vector<int> disks;  // into disks_
    };

    std::vector<Group> groups_;
    std::vector<DiskRow> disks_;
    std::vector<std::optional<uint32_t>> counts_;
    std::vector<std::string> box_names_;
};

}  // namespace zenolt::browse
