/*
 * Lists an ARJ archive as a chain of headers. ReadHeader decodes one basic header with its name
 * and comment, and skips its extended headers to report where the header ends. ReadArjDirectory
 * passes over the main header at offset 0, then adds an entry for each local header and jumps over
 * its compressed data.
 */
#include "catalog/archive/ArjReader.h"

#include <string>

#include "catalog/archive/ArchiveReadContext.h"
#include "platform/Coding.h"
#include "platform/LocalTime.h"

namespace zenolt {
namespace {

constexpr size_t kBlockSize = 34;
constexpr size_t kMinFixedSize = 30;  // offsets 4..33
constexpr uint8_t kHostUnix = 2;

// ARJ for UNIX stores seconds since the epoch where every other host stores the DOS form.
uint32_t DosDateTimeOf(uint8_t host_os, uint32_t stored) {
    if (host_os != kHostUnix) return stored;
    return PackDosDateTime(ToLocalDateTime(int64_t(stored)));
}

struct ArjHeader {
    uint32_t datetime = 0;
    uint32_t packed_size = 0;
    uint32_t size = 0;
    std::string name;
    std::string comment;
    uint64_t end = 0;  // file position after the header and its extended headers
};

enum class HeaderResult { kHeader, kEnd, kBroken };

HeaderResult ReadHeader(ArchiveReadContext& context, uint64_t pos, ArjHeader* out) {
    std::string block, text, word;
    context.Read(pos, kBlockSize, &block);
    if (block.size() < 4) return HeaderResult::kBroken;
    const auto* h = reinterpret_cast<const uint8_t*>(block.data());
    const uint16_t basic = DecodeLE16(h + 2);
    // Tested before the full-block length, since the zero end marker can sit in the file's last
    // four bytes.
    if (basic == 0) return HeaderResult::kEnd;
    if (block.size() < kBlockSize) return HeaderResult::kBroken;
    const size_t fixed = h[4];
    // The fixed part must reach offset 33 and fit inside the basic header; otherwise basic - fixed
    // below would wrap.
    if (fixed < kMinFixedSize || fixed > basic) return HeaderResult::kBroken;
    out->datetime = DosDateTimeOf(h[7], DecodeLE32(h + 12));
    out->packed_size = DecodeLE32(h + 16);
    out->size = DecodeLE32(h + 20);
    if (!context.Read(pos + 4 + fixed, basic - fixed, &text)) return HeaderResult::kBroken;
    const size_t nul = text.find('\0');
    out->name = text.substr(0, nul);
    out->comment = nul == std::string::npos ? std::string() : text.substr(nul + 1);
    // With basic 40 at pos 0, the CRC sits at 44 and the first extended size at 48.
    uint64_t next = pos + 4 + basic + 4;  // past the basic header and its CRC
    for (;;) {
        if (!context.Read(next, 2, &word)) return HeaderResult::kBroken;
        const uint16_t extended = DecodeLE16(reinterpret_cast<const uint8_t*>(word.data()));
        next += 2;
        if (extended == 0) break;
        // Each extended header is skipped together with its 4-byte CRC; a size word that cannot be
        // read marks the header broken.
        next += uint64_t(extended) + 4;
    }
    out->end = next;
    return HeaderResult::kHeader;
}

}  // namespace

void ReadArjDirectory(ArchiveReadContext& context) {
    ArjHeader header;
    if (ReadHeader(context, 0, &header) != HeaderResult::kHeader) return;
    uint64_t pos = header.end;
    while (ReadHeader(context, pos, &header) == HeaderResult::kHeader) {
        if (!context.Add(TArchiveObject::Make(0, header.datetime, header.size, header.name,
                                              header.comment))) {
            return;
        }
        pos = header.end + header.packed_size;
    }
}

}  // namespace zenolt
