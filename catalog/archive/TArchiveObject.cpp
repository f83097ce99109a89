/*
 * Turns raw archive fields into TArchiveObject entries and decodes their DOS time; ArchiveText is
 * the shared decoder the format readers use for names and comments.
 */
#include "catalog/archive/TArchiveObject.h"

#include "platform/Text.h"

namespace zenolt {

std::string ArchiveText(std::string_view raw, size_t max_chars) {
    const size_t nul = raw.find('\0');
    if (nul != std::string_view::npos) raw = raw.substr(0, nul);
    // Valid UTF-8 is kept; anything else is code page 437, one character per byte.
    if (IsValidUtf8(raw)) return std::string(CutUtf8ToChars(raw, max_chars));
    // Each code page 437 byte becomes one character, so cutting bytes before decoding cuts
    // characters.
    return Cp437ToUtf8(raw.substr(0, max_chars));
}

TArchiveObject TArchiveObject::Make(uint8_t attr, uint32_t datetime, uint64_t size,
                                    std::string_view raw_name, std::string_view raw_comment) {
    TArchiveObject entry;
    entry.attr = attr;
    entry.datetime = datetime;
    entry.size = size;
    entry.name = ArchiveText(raw_name, kNameLimit);
    entry.comment = ArchiveText(raw_comment, kCommentLimit);
    return entry;
}

std::optional<DosTime> TArchiveObject::Time() const {
    // Hour is bits 11-15, minute bits 5-10 and seconds/2 bits 0-4; for example, 0x6A6F gives 13,
    // 19 and 30.
    const uint32_t packed = datetime & 0xFFFF;
    DosTime t;
    t.hour = int(packed >> 11);
    t.minute = int((packed >> 5) & 0x3F);
    t.second = int(packed & 0x1F) * 2;
    // The bit fields can hold hours up to 31, minutes up to 63 and seconds up to 62, so those
    // values are rejected here.
    if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
    return t;
}

}  // namespace zenolt
