#pragma once
// The name index: a compact copy of what a find needs from Files.dbf, kept beside the tables as
// "Files.names" and rebuilt whenever the table is not the one it was built from. It is a cache:
// deleting it loses nothing. Written to a temporary file and renamed over the old one, so a
// reader sees either the old index or the new, whole.
//
// Layout (numbers little-endian, sections at 8-byte aligned offsets):
//   offset size  meaning
//   0      8     magic "ZNNAMES1"
//   8      4     version of the content rules (kNameIndexVersion)
//   12     4     flags: bit 0 "racy", the table changed within kRacySeconds before the build
//                (its time stamp may not show a later change): used only by its builder, which
//                does not save it; a reader refuses an index file with this flag
//   16     48    the table's stamp (TableStamp: size, mtime ns, ctime ns, inode, device, and
//                the record count of its header)
//   64     4     N: entries (the table's records not marked as deleted, in record order)
//   68     4     D: disk titles
//   72     8     B: bytes of the names section
//   80     8     bytes of the disk titles section
//   88     4     E: entries a block of the trigram filter covers (kFilterBlockEntries)
//   92     4     R: rows of the trigram filter (kFilterRows)
//   96     8     bytes of the trigram filter section: R * W * 8, W = ceil(ceil(N / E) / 64)
//   104    24    reserved (0)
//   128    B     names: per entry its kind byte (1 file, 2 folder, 4 archived), its name folded
//                (find/CaseFold.h; a folder's without the leading "\"), a NUL
//   then   4N    offset: where each entry's kind byte is in names (ascending)
//          4N    recno: the Files record
//          4N    owner: an archived entry's archive record, else 0
//          4N    disk: index into the disk titles
//          8N    size: bytes, -1 for none (a folder)
//          4N    date: YYYYMMDD, 0 for none
//          (padding to 8)
//          8RW   trigram filter: row r has bit b set (word b / 64, bit b % 64) when a name of
//                block b (entries b*E .. b*E+E-1) holds a trigram (3 consecutive bytes of the
//                folded name) that hashes to r (TrigramRow). A name holding the needle lies in a
//                block whose bit is set in the rows of every trigram of the needle.
//          ...   disk titles: per title a 4-byte length and the bytes, in first-seen order
// A reader checks the magic, version, stamp, that every section fits in the file and that the
// names end with a NUL; anything else makes the index stale.

#include <cstdint>

namespace zenolt::find {

inline constexpr char kNameIndexMagic[8] = {'Z', 'N', 'N', 'A', 'M', 'E', 'S', '1'};
inline constexpr uint32_t kNameIndexVersion = 2;
inline constexpr uint32_t kNameIndexRacy = 1;
inline constexpr int kNameIndexHeaderSize = 128;
inline constexpr const char* kNameIndexFile = "Files.names";
inline constexpr uint32_t kFilterBlockEntries = 64;
inline constexpr uint32_t kFilterRows = 8192;

// The filter row of the trigram a, b, c.
inline uint32_t TrigramRow(unsigned char a, unsigned char b, unsigned char c) {
    return (((uint32_t(a) << 16) | (uint32_t(b) << 8) | c) * 2654435761u) >> 19;
}
static_assert(kFilterRows == 1u << (32 - 19));

// A table changed this recently may change again without its time stamp moving (the file
// system's clock ticks coarsely; FAT keeps 2 s).
inline constexpr int kRacySeconds = 2;

// What identifies one state of Files.dbf.
struct TableStamp {
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    int64_t ctime_ns = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    uint32_t records = 0;  // the header's record count
    uint32_t reserved = 0;

    friend bool operator==(const TableStamp&, const TableStamp&) = default;
};
static_assert(sizeof(TableStamp) == 48);

}  // namespace zenolt::find
