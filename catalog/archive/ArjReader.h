#pragma once
// ARJ: a main header, then one local header per stored file, each followed by its compressed
// data. Little-endian.
//
// Header:
//   off size
//     0   2  header id 0xEA60 (not tested)
//     2   2  basic header size b: the bytes from offset 4 to the end of the comment; 0 marks
//            the end of the archive
//     4   1  size f of the fixed part, counted from offset 4 (30 in early versions, 34 with the
//            extended file position, 46 in later versions with more time stamps)
//     7   1  host OS; 2 (UNIX) stores the time stamp as seconds since 1970, which is turned
//            into the DOS form in local time (0 outside 1980-2107)
//     8   1  flags (bit 8: a 4-byte extended file position follows offset 34, inside f)
//    12   4  DOS time (low 16 bits) and date (high 16 bits), or UNIX time (see offset 7)
//    16   4  compressed size
//    20   4  uncompressed size
//   4+f       name, NUL-terminated, then the comment, NUL-terminated: b - f bytes in all
//   4+b   4  CRC-32 of the basic header (not used)
//   8+b   2  extended header size x; while x is not 0: x bytes, their CRC-32 (4) and the
//            next extended header size
//
// The name is read from 4 + f, where the header itself says the fixed part ends, so headers
// of every version are read alike. The main header lists nothing; after each local header the
// compressed size is skipped. Entries carry attribute 0, the stored name (its directory prefix
// counts towards the 12 characters) and the stored comment. A header whose fixed part is
// shorter than the fields above or longer than the basic header, or that cannot be read
// whole, ends the reading.

namespace zenolt {

class ArchiveReadContext;

void ReadArjDirectory(ArchiveReadContext& context);

}  // namespace zenolt
