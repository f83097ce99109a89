#pragma once
// LZH: a sequence of headers, each followed by its compressed data. Level-0 headers (level 1
// shares their first 22 bytes and the rule for finding the next header). Little-endian.
//
// Header:
//   off size
//     0   1  header size h: the header's length minus 2; 0 marks the end of the archive
//     1   1  header checksum (not tested)
//     2   5  method, e.g. "-lh5-" (not used)
//     7   4  compressed size
//    11   4  uncompressed size
//    15   4  DOS time (low 16 bits) and date (high 16 bits)
//    19   1  DOS attributes
//    20   1  header level
//    21   1  name length m
//    22   m  name, which may carry a directory prefix ("SUB\README.TXT")
//  22+m   2  CRC-16 of the data (not used), then any level-0 extension up to h + 2
//
// The next header starts at this header's position + h + 2 + the compressed size. The entry
// name is the stored name's last component (after its last backslash or colon); the comment is
// two blanks. The reading ends at a header size of 0, at a header that cannot be read whole or
// is too short for its fields, and at a level-2 header, whose first bytes mean something else.

namespace zenolt {

class ArchiveReadContext;

void ReadLzhDirectory(ArchiveReadContext& context);

}  // namespace zenolt
