#pragma once
// Group icons of 32- and 64-bit PE programs and libraries. Layout (little-endian):
//
//   0x00  "MZ" ... 0x3C: offset of the PE header (4)
//   PE header: "PE\0\0", file header (20): machine (2), section count (2), time (4),
//     symbol table (4), symbol count (4), optional header size (2), characteristics (2)
//   optional header: magic (2) 0x10B (PE32) or 0x20B (PE32+); data directory count at 92 (PE32)
//     or 108 (PE32+), then 8-byte directories (RVA, size); the resources are directory 2
//   section table after the optional header, 40 bytes a section: name (8), virtual size (4),
//     virtual address (4), raw size (4), raw offset (4), ...
//   resource directory (16 bytes): characteristics, time (4 each), version (2+2), named entry
//     count (2), ID entry count (2), then 8-byte entries, named ones first (sorted by name),
//     then IDs (ascending): name or ID (4; top bit set: offset of a UTF-16 name: length (2),
//     characters), target (4; top bit set: offset of a subdirectory, else of a data entry).
//     Offsets are from the start of the resource directory. Three levels: type, name, language.
//   data entry (16 bytes): RVA (4), size (4), code page (4), reserved (4)
//
// One icon per group-icon resource (type 14), in directory order, from its first language;
// its images are the icon resources (type 3) it names by ID.

#include "icons/ResourceIcon.h"
#include "platform/ByteSource.h"

namespace zenolt {

// True when src starts with an "MZ" header whose extended header is a PE header.
bool IsPeFile(ByteSource& src);

// Visits the group icons of a PE file. False when src is not a PE file with readable resources
// (no icon visited then).
bool ReadPeGroupIcons(ByteSource& src, const ResourceIconVisitor& visit);

}  // namespace zenolt
