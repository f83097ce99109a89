#pragma once
// ZOO: an archive header pointing at a chain of directory entries. Little-endian.
//
// Archive header (34 bytes):
//   off size
//     0  20  text, "ZOO 2.10 Archive.<1A>" and NULs (not tested)
//    20   4  tag 0xFDC4A7DC (not tested)
//    24   4  file offset of the first directory entry
//    28   4  minus that offset (not used)
//    32   2  version needed (not used)
//
// Directory entry (51 bytes; newer versions append more, not used):
//     0   4  tag 0xFDC4A7DC (not tested)
//     4   1  entry type (not used)
//     5   1  packing method (not used)
//     6   4  file offset of the next directory entry; 0 in the chain's closing entry
//    10   4  file offset of the data (not used)
//    14   2  DOS date
//    16   2  DOS time
//    18   2  CRC-16 (not used)
//    20   4  uncompressed size
//    24   4  compressed size (not used)
//    28   2  version that packed it (not used)
//    30   1  deleted flag: deleted entries are listed like the others
//    31   1  structure (not used)
//    32   4  file offset of the comment
//    36   2  comment length
//    38  13  name, NUL-terminated; empty in the chain's closing entry
//
// Entries with an empty name are not listed. The comment is the stored comment (empty when
// its length is 0). A chain link that does not point past the entry it leaves ends the
// reading, so a looping chain cannot hang the scan.

namespace zenolt {

class ArchiveReadContext;

void ReadZooDirectory(ArchiveReadContext& context);

}  // namespace zenolt
