#pragma once
// ZIP: the central directory, found through its end record. Little-endian throughout.
//
// End of central directory record (searched for in the last kZipTailSize bytes of the file):
//   off size
//     0   4  signature 50 4B 05 06
//     8   2  number of entries in this part of the archive (0xFFFF: see the ZIP64 record)
//    16   4  file offset of the central directory (0xFFFFFFFF: see the ZIP64 record)
//    20   2  archive comment length (the comment follows; not read)
//
// ZIP64 end locator, the 20 bytes just before the end record:
//     0   4  signature 50 4B 06 07
//     8   8  file offset of the ZIP64 end record
// ZIP64 end record:
//     0   4  signature 50 4B 06 06
//    24   8  number of entries in this part of the archive
//    48   8  file offset of the central directory
//
// Central directory header, one per entry, back to back:
//     0   4  signature 50 4B 01 02
//     8   2  general purpose flags; bit 11: name and comment are UTF-8
//    12   2  DOS time
//    14   2  DOS date
//    24   4  uncompressed size (0xFFFFFFFF: the 64-bit size is in the ZIP64 extra field)
//    28   2  name length n
//    30   2  extra field length e
//    32   2  comment length c
//    38   1  low byte of the external attributes: the DOS attribute bits
//    46   n  name, then e bytes of extra field, then c bytes of comment
//
// Extra field: blocks of (id 2, data size 2, data). The ZIP64 block has id 0x0001 and holds,
// in this order, only the values whose header field is saturated: uncompressed size (8),
// compressed size (8), local header offset (8), disk number (4).
//
// Every occurrence of the end signature in the tail is read, as the first one is: a second
// end record lists its directory too. Entries: name cut to 12 characters (a directory prefix
// counts), comment = the first 25 characters of the stored comment, or a single blank when
// the entry has none. A central header with a wrong signature, or one cut off by the end of
// the file, reports the archive as corrupted once and ends the reading; the entries before it
// stay.

#include <cstddef>

namespace zenolt {

class ArchiveReadContext;

inline constexpr size_t kZipTailSize = 2000;
inline constexpr size_t kZipCommentChars = 25;

void ReadZipDirectory(ArchiveReadContext& context);

}  // namespace zenolt
