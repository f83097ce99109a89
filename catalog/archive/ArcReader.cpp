/*
 * Walks the chain of ARC/PAK headers from offset 0, adding one entry per header and jumping over
 * its compressed data to the next; it stops at method 0, at a header cut short by the file's end,
 * or at the context's entry bound.
 */
#include "catalog/archive/ArcReader.h"

#include <string>

#include "catalog/archive/ArchiveReadContext.h"
#include "platform/Coding.h"

namespace zenolt {
namespace {

constexpr size_t kHeaderSize = 29;
constexpr size_t kOldHeaderSize = 25;  // method 1
constexpr size_t kNameSize = 13;

}  // namespace

void ReadArcDirectory(ArchiveReadContext& context) {
    std::string header;
    uint64_t pos = 0;
    while (pos < context.size()) {
        context.Read(pos, kHeaderSize, &header);
        if (header.size() < 2 || header[1] == 0) return;
        const auto* h = reinterpret_cast<const uint8_t*>(header.data());
        const size_t length = h[1] == 1 ? kOldHeaderSize : kHeaderSize;
        if (header.size() < length) return;
        const uint32_t packed = DecodeLE32(h + 15);
        const uint32_t datetime = (uint32_t(DecodeLE16(h + 19)) << 16) | DecodeLE16(h + 21);
        const uint32_t size = h[1] == 1 ? packed : DecodeLE32(h + 25);
        const std::string_view name(header.data() + 2, kNameSize);
        if (!context.Add(TArchiveObject::Make(0, datetime, size, name, "  "))) return;
        // A method-2 header at 0 with compressed size 100 puts the next header at 0 + 29 + 100 =
        // 129.
        pos += length + uint64_t(packed);
    }
}

}  // namespace zenolt
