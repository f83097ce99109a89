#pragma once
// Group icons of 16-bit NE programs and libraries. Layout (little-endian):
//
//   0x00  "MZ" ... 0x3C: offset of the NE header (4)
//   NE header: "NE" ..., 0x24: resource table offset (2), 0x26: resident-name table offset (2),
//     both from the NE header's start; the resource table ends where the resident-name table
//     starts
//   resource table: alignment shift (2), then type records until a type ID of 0:
//     type ID (2; top bit set: an integer type, else the offset of its name in the table),
//     resource count (2), reserved (4), then per resource 12 bytes:
//     offset (2) and length (2), both in units of 2^shift bytes from the file start,
//     flags (2), ID (2; top bit set: an integer ID, else the offset of its name: a length byte
//     and the characters), handle (2), usage (2)
//
// One icon per group-icon resource (type 14), in table order; its images are the icon
// resources (type 3) it names by ID.

#include "icons/ResourceIcon.h"
#include "platform/ByteSource.h"

namespace zenolt {

bool IsNeFile(ByteSource& src);

// Visits the group icons of an NE file. False when src is not an NE file with a readable
// resource table.
bool ReadNeGroupIcons(ByteSource& src, const ResourceIconVisitor& visit);

}  // namespace zenolt
