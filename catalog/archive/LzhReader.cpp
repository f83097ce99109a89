/*
 * Lists an LZH archive's entries by hopping from header to header through the ArchiveReadContext,
 * adding one TArchiveObject per header until one of the header's stop conditions is met.
 */
#include "catalog/archive/LzhReader.h"

#include <string>

#include "catalog/archive/ArchiveReadContext.h"
#include "platform/Coding.h"

namespace zenolt {
namespace {

constexpr size_t kFixedSize = 22;  // up to and including the name length

}  // namespace

void ReadLzhDirectory(ArchiveReadContext& context) {
    std::string header;
    uint64_t pos = 0;
    while (pos < context.size()) {
        // One byte is read first to learn the header length, and only then the whole header.
        if (!context.Read(pos, 1, &header) || header[0] == 0) return;
        const size_t length = size_t(uint8_t(header[0])) + 2;
        if (length < kFixedSize || !context.Read(pos, length, &header)) return;
        const auto* h = reinterpret_cast<const uint8_t*>(header.data());
        if (h[20] >= 2) return;
        const size_t name_length = std::min<size_t>(h[21], length - kFixedSize);
        std::string_view name(header.data() + kFixedSize, name_length);
        const size_t cut = name.find_last_of("\\:");
        if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
        const uint32_t packed = DecodeLE32(h + 7);
        // A false return from Add ends the whole listing, not just this entry.
        if (!context.Add(
                TArchiveObject::Make(h[19], DecodeLE32(h + 15), DecodeLE32(h + 11), name, "  "))) {
            return;
        }
        // For example, h = 30 and packed 1000 at pos 0 put the next header at 1032; a packed size
        // reaching past the end ends the loop.
        pos += length + uint64_t(packed);
    }
}

}  // namespace zenolt
