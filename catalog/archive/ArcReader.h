#pragma once
// ARC and PAK: a sequence of headers, each followed by its compressed data; one reader serves
// both. Little-endian.
//
// Header (29 bytes; 25 for the obsolete method 1, which has no uncompressed-size field and
// stores the data as is):
//   off size
//     0   1  marker 0x1A (not tested)
//     1   1  method; 0 marks the end of the archive
//     2  13  name, NUL-terminated
//    15   4  compressed size
//    19   2  DOS date
//    21   2  DOS time
//    23   2  CRC-16 (not used)
//    25   4  uncompressed size
//
// The next header starts at this header's position + its length + the compressed size. The
// reading ends at method 0 or where a whole header can no longer be read. Entries carry
// attribute 0 and a comment of two blanks.

namespace zenolt {

class ArchiveReadContext;

void ReadArcDirectory(ArchiveReadContext& context);

}  // namespace zenolt
