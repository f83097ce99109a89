/*
 * Holds the column and index tag layouts of the Boxes, Disks and Files tables as constant arrays,
 * and maps the table and column enumerations onto them by position. Schema() and Column() index
 * the arrays directly with the enum's value, so each array's order must match its enum's order.
 */
#include "store/CatalogueSchema.h"

#include "platform/Text.h"

namespace zenolt {

namespace {

constexpr ColumnSchema kBoxColumns[] = {
    {"BOXNAME", 'C', kTitleWidth},
    {"ACTIVE", 'L', 1},
    {"MINIMIZED", 'L', 1},
};
// Each tag names its key column by the BoxColumn value; the third value is 0 here, while the Files
// FILENAME tag gives kFileNameKeyLength.
constexpr TagSchema kBoxTags[] = {{"BOXNAME", int(BoxColumn::kBoxName), 0}};

constexpr ColumnSchema kDiskColumns[] = {
    {"DISKNAME", 'C', kTitleWidth}, {"BOXNAME", 'C', kTitleWidth},
    {"DISKCOMMEN", 'C', 40},        {"FREESPACE", 'N', 20},
    {"ENTRYDATE", 'D', 8},          {"UPDATEDATE", 'D', 8},
    {"DISKMEMO", 'M', 10},          {"DISKTYPE", 'N', 4},
    {"DISKGRAPHI", 'M', 10},        {"MARKED", 'L', 1},
};
constexpr TagSchema kDiskTags[] = {{"DISKNAME", int(DiskColumn::kDiskName), 0}};

// Field names are at most ten characters, so a lookup by name must use the cut forms such as
// "SUBDIRECTO" and "TREEPOSITI".
constexpr ColumnSchema kFileColumns[] = {
    {"RECNUM", 'N', 10},     {"DISKNAME", 'C', kTitleWidth},
    {"SIZE", 'N', 20},       {"DATETIME", 'D', 8},
    {"TYPE", 'C', 4},        {"BOXNAME", 'C', kTitleWidth},
    {"TREEPOSITI", 'N', 10}, {"SUBDIRECTO", 'C', 50},
    {"COMMENTS", 'C', 40},   {"INDENTLEVE", 'N', 5},
    {"FILENAME", 'C', 254},  {"ATTR", 'N', 4},
};
constexpr TagSchema kFileTags[] = {
    {"DISKNAME", int(FileColumn::kDiskName), 0},
    {"FILENAME", int(FileColumn::kFileName), kFileNameKeyLength},
};

// The order here must follow CatalogueTable, since Schema() picks the entry at int(table).
const TableSchema kTables[] = {
    {"Boxes", "Boxes.dbf", kBoxColumns, kBoxTags},
    {"Disks", "Disks.dbf", kDiskColumns, kDiskTags},
    {"Files", "Files.dbf", kFileColumns, kFileTags},
};

}  // namespace

const TableSchema& Schema(CatalogueTable table) { return kTables[int(table)]; }
const ColumnSchema& Column(BoxColumn column) { return kBoxColumns[int(column)]; }
const ColumnSchema& Column(DiskColumn column) { return kDiskColumns[int(column)]; }
const ColumnSchema& Column(FileColumn column) { return kFileColumns[int(column)]; }

// Scans the columns in order and returns the first whose name matches, ignoring ASCII case, or -1
// when none does; for example, FindColumn on Files with "filename" returns 10.
int FindColumn(CatalogueTable table, std::string_view name) {
    const TableSchema& t = Schema(table);
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (EqualsIgnoringAsciiCase(t.columns[i].name, name)) return int(i);
    }
    return -1;
}

}  // namespace zenolt
