/*
 * Builds the archive in one pass. Each entry's local header and data go to out, while its central
 * directory record, pointing back to that header, goes to central. After the loop, central is
 * appended and closed by the end record, which gives the entry count, the directory's size and
 * where it starts. Sizes and offsets are cut to 32 bits, and counts and name lengths to 16.
 */
#pragma once
// Writes a small stored-only ZIP file in code: entries with a packed DOS date and time, an
// attribute byte and a comment. CRCs are left zero (the directory reader never checks them).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Coding.h"

namespace zenolt {

struct ZipFixtureEntry {
    std::string name;
    std::string data;
    uint32_t dos_datetime = 0;
    uint8_t attr = 0x20;
    std::string comment;
};

inline std::string MakeZip(const std::vector<ZipFixtureEntry>& entries) {
    std::string out, central;
    for (const ZipFixtureEntry& e : entries) {
        // Taken before the local header is written, so the central record points at that header's
        // signature.
        const uint32_t offset = uint32_t(out.size());
        PutLE32(&out, 0x04034b50);
        PutLE16(&out, 20);
        PutLE16(&out, 0);  // flags
        PutLE16(&out, 0);  // stored
        PutLE32(&out, e.dos_datetime);
        PutLE32(&out, 0);  // crc
        PutLE32(&out, uint32_t(e.data.size()));
        PutLE32(&out, uint32_t(e.data.size()));
        PutLE16(&out, uint16_t(e.name.size()));
        PutLE16(&out, 0);
        out += e.name;
        out += e.data;

        PutLE32(&central, 0x02014b50);
        PutLE16(&central, 20);
        PutLE16(&central, 20);
        PutLE16(&central, 0);
        PutLE16(&central, 0);
        PutLE32(&central, e.dos_datetime);
        PutLE32(&central, 0);
        PutLE32(&central, uint32_t(e.data.size()));
        PutLE32(&central, uint32_t(e.data.size()));
        PutLE16(&central, uint16_t(e.name.size()));
        PutLE16(&central, 0);
        PutLE16(&central, uint16_t(e.comment.size()));
        PutLE16(&central, 0);
        PutLE16(&central, 0);
        // Written into the 32-bit external attributes field; the DOS attribute byte occupies its
        // low byte.
        PutLE32(&central, e.attr);
        PutLE32(&central, offset);
        central += e.name;
        central += e.comment;
    }
    // Taken after the last entry's data, so the central directory begins right there.
    const uint32_t central_offset = uint32_t(out.size());
    out += central;
    PutLE32(&out, 0x06054b50);
    PutLE16(&out, 0);
    PutLE16(&out, 0);
    PutLE16(&out, uint16_t(entries.size()));
    PutLE16(&out, uint16_t(entries.size()));
    PutLE32(&out, uint32_t(central.size()));
    PutLE32(&out, central_offset);
    PutLE16(&out, 0);
    return out;
}

}  // namespace zenolt
