#include "catalog/archive/ZipReader.h"

#include <algorithm>
#include <string>

#include "catalog/archive/ArchiveReadContext.h"
#include "platform/Coding.h"

namespace zenolt {
namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr size_t kEndFieldsSize = 20;  // the end record up to its last field read
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr uint16_t kZip64ExtraId = 0x0001;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Fills in the entry count and directory offset from the ZIP64 end record when the end record
// at end_pos has saturated fields and a valid locator precedes it.
void ApplyZip64(ArchiveReadContext& context, uint64_t end_pos, uint64_t* count, uint64_t* offset) {
    if (*count != 0xFFFF && *offset != 0xFFFFFFFF) return;
    if (end_pos < kZip64LocatorSize) return;
    std::string locator, record;
    if (!context.Read(end_pos - kZip64LocatorSize, kZip64LocatorSize, &locator)) return;
    if (DecodeLE32(Bytes(locator)) != kZip64LocatorSignature) return;
    const uint64_t record_pos = DecodeLE64(Bytes(locator) + 8);
    if (!context.Read(record_pos, kZip64EndSize, &record)) return;
    if (DecodeLE32(Bytes(record)) != kZip64EndSignature) return;
    if (*count == 0xFFFF) *count = DecodeLE64(Bytes(record) + 24);
    if (*offset == 0xFFFFFFFF) *offset = DecodeLE64(Bytes(record) + 48);
}

// The uncompressed size from a ZIP64 extra block, or fallback when there is none.
uint64_t Zip64Size(const std::string& extra, uint64_t fallback) {
    ByteReader reader(extra);
    uint16_t id, length;
    while (reader.ReadLE16(&id) && reader.ReadLE16(&length)) {
        std::string_view data;
        if (!reader.ReadBytes(length, &data)) break;
        if (id == kZip64ExtraId && data.size() >= 8) {
            return DecodeLE64(reinterpret_cast<const uint8_t*>(data.data()));
        }
    }
    return fallback;
}

// Reads count central headers from offset. False when the reading of the archive must end
// (damage reported, or the entry bound reached).
bool ReadCentralDirectory(ArchiveReadContext& context, uint64_t offset, uint64_t count) {
    std::string header, name, extra, comment;
    uint64_t pos = offset;
    for (uint64_t i = 0; i < count; ++i) {
        if (!context.Read(pos, kCentralSize, &header) ||
            DecodeLE32(Bytes(header)) != kCentralSignature) {
            context.ReportCorrupted();
            return false;
        }
        const uint8_t* h = Bytes(header);
        const uint32_t datetime = (uint32_t(DecodeLE16(h + 14)) << 16) | DecodeLE16(h + 12);
        const uint32_t size32 = DecodeLE32(h + 24);
        const uint16_t n = DecodeLE16(h + 28), e = DecodeLE16(h + 30), c = DecodeLE16(h + 32);
        const uint8_t attr = h[38];
        // Name and comment: valid UTF-8 is kept (it always is with flag bit 11 set), anything
        // else is code page 437, so the flag itself needs no branch.
        context.Read(pos + kCentralSize, n, &name);
        uint64_t size = size32;
        if (size32 == 0xFFFFFFFF) {
            context.Read(pos + kCentralSize + n, e, &extra);
            size = Zip64Size(extra, size32);
        }
        std::string entry_comment = " ";
        if (c > 0) {
            context.Read(pos + kCentralSize + n + e, c, &comment);
            entry_comment = ArchiveText(comment, kZipCommentChars);
        }
        if (!context.Add(TArchiveObject::Make(attr, datetime, size, name, entry_comment))) {
            return false;
        }
        pos += kCentralSize + n + e + c;
    }
    return true;
}

}  // namespace

void ReadZipDirectory(ArchiveReadContext& context) {
    const uint64_t size = context.size();
    const uint64_t tail_pos = size - std::min<uint64_t>(size, kZipTailSize);
    std::string tail;
    context.Read(tail_pos, size_t(size - tail_pos), &tail);
    const uint8_t* t = Bytes(tail);
    for (size_t i = 0; i + kEndFieldsSize <= tail.size(); ++i) {
        if (DecodeLE32(t + i) != kEndSignature) continue;
        uint64_t count = DecodeLE16(t + i + 8);
        uint64_t offset = DecodeLE32(t + i + 16);
        ApplyZip64(context, tail_pos + i, &count, &offset);
        if (!ReadCentralDirectory(context, offset, count)) return;
    }
}

}  // namespace zenolt
