#pragma once
// The catalogue's three tables as one table of columns: the only place that names a table, a
// column, its type and width, or an index tag. Everything else reaches a column through the
// enums below (the labels' data sets look names up here).
//
// Layouts (FoxPro 2.x; tags in brackets):
//   Boxes.dbf  [BOXNAME]            BOXNAME C25, ACTIVE L1, MINIMIZED L1
//   Disks.dbf  [DISKNAME] + .fpt    DISKNAME C25, BOXNAME C25, DISKCOMMEN C40, FREESPACE N20,
//                                   ENTRYDATE D, UPDATEDATE D, DISKMEMO M, DISKTYPE N4,
//                                   DISKGRAPHI M, MARKED L1
//   Files.dbf  [DISKNAME, FILENAME] RECNUM N10, DISKNAME C25, SIZE N20, DATETIME D, TYPE C4,
//                                   BOXNAME C25, TREEPOSITI N10, SUBDIRECTO C50, COMMENTS C40,
//                                   INDENTLEVE N5, FILENAME C254, ATTR N4
// The FILENAME tag indexes LEFT(FILENAME,kFileNameKeyLength); searches still compare the whole
// field and return whole-name order.

#include <cstdint>
#include <span>
#include <string_view>

namespace zenolt {

enum class CatalogueTable { kBoxes, kDisks, kFiles };

// Each enum lists its table's columns in the order the table stores them.
enum class BoxColumn { kBoxName, kActive, kMinimized };
enum class DiskColumn {
    kDiskName,
    kBoxName,
    kComment,
    kFreeSpace,
    kEntryDate,
    kUpdateDate,
    kMemo,
    kDiskType,
    kGraphic,
    kMarked,
};
enum class FileColumn {
    kRecNum,
    kDiskName,
    kSize,
    kDateTime,
    kType,
    kBoxName,
    kTreePosition,
    kSubdirectory,
    kComments,
    kIndentLevel,
    kFileName,
    kAttr,
};

struct ColumnSchema {
    const char* name;  // as the table names it
    char type;         // 'C', 'N', 'D', 'L', 'M'
    int width;         // bytes in the record
};

struct TagSchema {
    const char* name;
    int column;      // the character column the key is taken from
    int key_length;  // 0: the whole column; otherwise LEFT(column, key_length)
};

struct TableSchema {
    const char* name;  // "Disks": the work area's and the label data set's name
    const char* file;  // "Disks.dbf"
    std::span<const ColumnSchema> columns;
    std::span<const TagSchema> tags;  // the first is the table's usual order
};

// Disk and box titles: what DISKNAME and BOXNAME hold.
inline constexpr int kTitleWidth = 25;
inline constexpr int kFileNameKeyLength = 40;

const TableSchema& Schema(CatalogueTable table);
const ColumnSchema& Column(BoxColumn column);
const ColumnSchema& Column(DiskColumn column);
const ColumnSchema& Column(FileColumn column);
// The column of a table with this name (ASCII case ignored), or -1.
int FindColumn(CatalogueTable table, std::string_view name);

}  // namespace zenolt
