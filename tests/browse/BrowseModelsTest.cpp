// The catalogue window's models over a catalogue in a temporary directory, each also checked by
// Qt's model tester (indexes, parents and row counts that agree).

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>

#include "browse/DiskModels.h"
#include "browse/DiskTreeModel.h"
#include "tests/browse/BrowseFixture.h"

namespace zenolt::browse {
namespace {

// Reads the given role of a cell as text, so display, tooltip and other roles can be checked the
// same way.
QString Shown(const QAbstractItemModel& m, const QModelIndex& at, int role = Qt::DisplayRole) {
    return m.data(at, role).toString();
}

// Lists the first-column text of every row directly under parent, with the invisible root as the
// default.
QStringList Column0(const QAbstractItemModel& m, const QModelIndex& parent = {}) {
    QStringList rows;
    for (int r = 0; r < m.rowCount(parent); ++r) rows << Shown(m, m.index(r, 0, parent));
    return rows;
}

TEST(DiskTreeModel, GroupsDisksByBoxAndCountsEntriesLater) {
    CatalogueWithDisks fixture;
    DiskTreeModel model;
    // Warning mode reports any broken model contract as a Qt warning instead of aborting the test.
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // The same reader feeds Load and every CountNext step and is closed only at the end.
    CatalogueReader r = fixture.catalogue.Read();
    model.Load(r);
    // Boxes of the table in order, then one only a disk names, then "No box".
    EXPECT_EQ(Column0(model), (QStringList{"Empty box", "Shelf", "Attic", "No box"}));
    // Row 1 is "Shelf"; its disks appear in the order the catalogue stores them.
    EXPECT_EQ(Column0(model, model.index(1, 0)), (QStringList{"Backup", "Photos"}));
    // Row 3 is "No box", which holds the disk whose box name is empty.
    EXPECT_EQ(Column0(model, model.index(3, 0)), (QStringList{"Floppy"}));
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    // "No box" stands for the empty box name, not for the absence of a box.
    EXPECT_EQ(model.BoxAt(model.index(3, 0)), std::optional<std::string>(""));

    const QModelIndex backup = model.IndexOfDisk("Backup");
    ASSERT_NE(model.DiskAt(backup), nullptr);
    EXPECT_EQ(model.DiskAt(backup)->comment, "comment of Backup");
    EXPECT_EQ(Shown(model, backup.siblingAtColumn(DiskTreeModel::kDate)), "2024-01-02");
    // The entry column stays blank until the counts have been made.
    EXPECT_TRUE(Shown(model, backup.siblingAtColumn(DiskTreeModel::kEntries)).isEmpty());
    EXPECT_FALSE(model.CountsKnown());
    // CountNext is called until it returns false; the checks below rely on every disk being
    // counted by then.
    while (model.CountNext(r)) {
    }
    EXPECT_EQ(model.EntryCount("Backup"), 9u);  // the root's record counts: it is stored
    EXPECT_EQ(model.EntryCount("Stray"), 0u);   // its only file is marked
    // Once counted, the number also shows in the entry column.
    EXPECT_EQ(Shown(model, backup.siblingAtColumn(DiskTreeModel::kEntries)), "9");

    // A second load keeps the counts of disks that are still there.
    model.Load(r);
    EXPECT_TRUE(model.CountsKnown());
    r.Close();
}

TEST(DiskModels, FoldersAndEntriesOfAnOpenDisk) {
    CatalogueWithDisks fixture;
    CatalogueReader r = fixture.catalogue.Read();
    // The contents are copied out of the reader, so the reader is closed before any model uses
    // them. Both models share the same pointer.
    auto contents = std::make_shared<DiskContents>(DiskContents::Read(r, "Backup"));
    r.Close();

    FolderTreeModel folders;
    EntryListModel entries;
    QAbstractItemModelTester t1(&folders, QAbstractItemModelTester::FailureReportingMode::Warning);
    QAbstractItemModelTester t2(&entries, QAbstractItemModelTester::FailureReportingMode::Warning);
    folders.SetContents(contents);
    // The single top-level row is the disk itself; its folders hang below it.
    EXPECT_EQ(Column0(folders), (QStringList{"Backup"}));
    const QModelIndex root = folders.index(0, 0);
    EXPECT_EQ(Column0(folders, root), (QStringList{"Docs"}));
    const QModelIndex docs = folders.index(0, 0, root);
    EXPECT_EQ(Column0(folders, docs), (QStringList{"Old"}));
    // Folder number 2 is Docs\Old, which sits as the first child under Docs.
    EXPECT_EQ(folders.IndexOfFolder(2), folders.index(0, 0, docs));
    EXPECT_EQ(folders.parent(folders.IndexOfFolder(2)), docs);

    entries.SetFolder(contents, folders.FolderAt(docs));
    // Folders first, then the files, each in walk order.
    EXPECT_EQ(Column0(entries), (QStringList{"Old", "Letter.odt", "Old.zip"}));
    // Collects the text of every column of one row, under an optional parent, such as an archive
    // row.
    const auto row = [&](int r, const QModelIndex& parent = {}) {
        QStringList cells;
        for (int c = 0; c < EntryListModel::kColumnCount; ++c) {
            cells << Shown(entries, entries.index(r, c, parent));
        }
        return cells;
    };
    // A folder row has no size or date and shows "D" as its attributes.
    EXPECT_EQ(row(0), (QStringList{"Old", "", "", "D", "Folder"}));
    // 20480 bytes is exactly 20 KB. The 3 MiB archive below shows as "3.0 MB".
    EXPECT_EQ(row(1), (QStringList{"Letter.odt", "20 KB", "2023-04-05", "A", "File"}));
    EXPECT_EQ(row(2), (QStringList{"Old.zip", "3.0 MB", "2023-04-05", "A", "Archive"}));
    const QModelIndex zip = entries.index(2, 0);
    // An archive row has its own entries as child rows.
    ASSERT_EQ(entries.rowCount(zip), 2);
    EXPECT_EQ(row(1, zip), (QStringList{"Photo.jpg", "2.0 KB", "2023-04-05", "A", "In archive"}));
    EXPECT_TRUE(entries.data(entries.index(0, 0, zip), Qt::FontRole).value<QFont>().italic());
    EXPECT_EQ(entries.parent(entries.index(0, 0, zip)), zip);
    // EntryAt gives the entry number, and IndexOfEntry must lead back to the same row under the
    // archive.
    const int photo = entries.EntryAt(entries.index(1, 0, zip));
    EXPECT_EQ(entries.IndexOfEntry(photo), entries.index(1, 0, zip));
    EXPECT_EQ(Shown(entries, entries.index(1, 0, zip), Qt::ToolTipRole),
              "\\Docs\\Old.zip\\Photo.jpg");

    // Sorting keeps folders first and what the view holds on to.
    const QPersistentModelIndex letter(entries.index(1, 0));
    // By size, descending: Old.zip (3 MB) comes before Letter.odt (20 KB), and the folder still
    // leads. The persistent index moves with Letter.odt to row 2.
    entries.sort(EntryListModel::kSize, Qt::DescendingOrder);
    EXPECT_EQ(Column0(entries), (QStringList{"Old", "Old.zip", "Letter.odt"}));
    EXPECT_EQ(letter.row(), 2);
    EXPECT_EQ(entries.rowCount(entries.index(1, 0)), 2);  // the archive's entries came along
    // By name, descending: "Old.zip" sorts after "Letter.odt", so the order is the same as by
    // size.
    entries.sort(EntryListModel::kName, Qt::DescendingOrder);
    EXPECT_EQ(Column0(entries), (QStringList{"Old", "Old.zip", "Letter.odt"}));
    // A column of -1 restores walk order, and Letter.odt is back at row 1.
    entries.sort(-1);
    EXPECT_EQ(Column0(entries), (QStringList{"Old", "Letter.odt", "Old.zip"}));
    EXPECT_EQ(letter.row(), 1);

    // Null contents empty the list.
    entries.SetFolder(nullptr, -1);
    EXPECT_EQ(entries.rowCount(), 0);
}

}  // namespace
}  // namespace zenolt::browse
