#pragma once
// Byte layout of a compact compound index (.cdx). All multi-byte header fields are little-endian
// except where noted; page pointers are byte offsets into the file (0xFFFFFFFF = none).
//
// Compound header (offset 0) and tag headers, 1024 bytes each:
//   0   4  root page offset
//   4   4  free-list head (0 or 0xFFFFFFFF when empty); free pages chain through their bytes 0-3
//   8   4  change counter (kept 0)
//   12  2  key length
//   14  1  options: 0x01 unique, 0x08 FOR clause, 0x20 compact, 0x40 compound, 0x80 tag directory
//          (0xE0 for the compound header, 0x60 for a tag)
//   15  1  signature (1)
//   16 486 reserved, written as zero
//   502 2  order: 0 ascending
//   504 2  expression pool length (written like 510)
//   506 2  FOR expression length, counting its NUL (1: empty)
//   510 2  key expression length, counting its NUL
//   512 512 key expression, NUL, then the FOR expression, NUL
// The compound header is the tag directory: a compact index with 10-byte keys (tag names padded
// with blanks) whose record numbers are the offsets of the tag headers.
//
// Page (512 bytes), common part:
//   0   2  attribute: bit 0 root, bit 1 leaf (0 interior, 1 root interior, 2 leaf, 3 root leaf)
//   2   2  number of entries
//   4   4  left sibling offset (0xFFFFFFFF none)
//   8   4  right sibling offset (0xFFFFFFFF none)
// Interior page: from 12, entries of key_length + 8 bytes: the key, the record number
//   (big-endian) and the child offset (big-endian). An entry's (key, record number) is the last
//   entry of its child's subtree, so the entries of a page are in increasing order.
// Leaf page:
//   12  2  free bytes in the page
//   14  4  record number mask
//   18  1  duplicate count mask
//   19  1  trailing count mask
//   20  1  bits of record number
//   21  1  bits of duplicate count
//   22  1  bits of trailing count
//   23  1  bytes per entry info (record number | dup << rec_bits | trail << (rec_bits+dup_bits),
//          little-endian)
//   24  .. entry infos, one after another; the key bytes are packed from the page's end
//          backwards: entry i stores key_length - dup - trail bytes, its first dup bytes come from
//          entry i-1 and its last trail bytes are blanks.

#include <cstddef>
#include <cstdint>

namespace zenolt::cdx {

constexpr uint32_t kPageSize = 512;
constexpr uint32_t kHeaderSize = 1024;
constexpr uint32_t kNoPage = 0xFFFFFFFFu;

constexpr uint16_t kAttrRoot = 1;
constexpr uint16_t kAttrLeaf = 2;

constexpr size_t kInteriorHeader = 12;
constexpr size_t kLeafHeader = 24;
constexpr size_t kInteriorSpace = kPageSize - kInteriorHeader;  // 500
constexpr size_t kLeafSpace = kPageSize - kLeafHeader;          // 488

constexpr uint16_t kMaxKeyLength = 240;  // two interior entries still fit in a page
constexpr uint16_t kTagNameLength = 10;  // key length of the tag directory
constexpr char kPadByte = ' ';           // trailing bytes compressed in leaves

constexpr uint8_t kOptUnique = 0x01;
constexpr uint8_t kOptFor = 0x08;
constexpr uint8_t kOptCompact = 0x20;
constexpr uint8_t kOptCompound = 0x40;
constexpr uint8_t kOptDirectory = 0x80;

// Header field offsets.
constexpr size_t kHdrRoot = 0;
constexpr size_t kHdrFree = 4;
constexpr size_t kHdrKeyLength = 12;
constexpr size_t kHdrOptions = 14;
constexpr size_t kHdrSignature = 15;
constexpr size_t kHdrPoolLength = 504;
constexpr size_t kHdrForLength = 506;
constexpr size_t kHdrExprLength = 510;
constexpr size_t kHdrExpr = 512;

// A tree deeper than this is taken as a loop in the child links (a 240-byte key tree of 2^31
// entries stays far below).
constexpr int kMaxDepth = 64;

}  // namespace zenolt::cdx
