/*
 * Walks a ZOO archive's linked chain of directory entries, starting from the offset in the archive
 * header, and adds one TArchiveObject per named entry through the context. Attributes are always 0
 * because no attribute field is read, and each entry's comment is read from its own offset.
 */
#include "catalog/archive/ZooReader.h"

#include <string>

#include "catalog/archive/ArchiveReadContext.h"
#include "platform/Coding.h"

namespace zenolt {
namespace {

constexpr size_t kArchiveHeaderSize = 34;
constexpr size_t kEntrySize = 51;
constexpr size_t kNameSize = 13;

}  // namespace

void ReadZooDirectory(ArchiveReadContext& context) {
    std::string header, entry, comment;
    if (!context.Read(0, kArchiveHeaderSize, &header)) return;
    uint64_t pos = DecodeLE32(reinterpret_cast<const uint8_t*>(header.data()) + 24);
    while (pos < context.size()) {
        if (!context.Read(pos, kEntrySize, &entry)) return;
        const auto* e = reinterpret_cast<const uint8_t*>(entry.data());
        const uint32_t next = DecodeLE32(e + 6);
        // ZOO stores the date at 14 and the time at 16; they are put into the packed layout
        // TArchiveObject expects, with the date high and the time low.
        const uint32_t datetime = (uint32_t(DecodeLE16(e + 14)) << 16) | DecodeLE16(e + 16);
        const uint32_t size = DecodeLE32(e + 20);
        const uint32_t comment_pos = DecodeLE32(e + 32);
        const uint16_t comment_length = DecodeLE16(e + 36);
        const std::string_view name(entry.data() + 38, kNameSize);
        // Cleared so that an entry without a comment does not carry the previous entry's text.
        comment.clear();
        if (comment_length > 0) {
            context.Read(comment_pos, comment_length, &comment);
        }
        if (name[0] != '\0' &&
            !context.Add(TArchiveObject::Make(0, datetime, size, name, comment))) {
            return;
        }
        // Requiring next > pos moves every hop forward, so a looping or self-pointing link (pos
        // 34, next 34) stops the walk; a link past the file's end ends the while.
        if (next == 0 || next <= pos) return;
        pos = next;
    }
}

}  // namespace zenolt
