/*
 * Reads the icon groups of an NE file. It finds the NE header through the MZ header, reads the
 * resource table, and gathers group-icon resources in table order and icon resources by numeric
 * ID. Each group's bytes, with a lookup of its images, go to AssembleGroupIcon, and each assembled
 * icon file goes to the visitor with its name. Reads are clipped to the file's end and a 16 MiB
 * cap.
 */
#include "icons/NeResources.h"

#include <algorithm>
#include <map>
#include <vector>

#include "icons/GroupIcon.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt {

namespace {

constexpr size_t kMaxResourceTable = 0x10000;  // its offsets are 16-bit
constexpr uint64_t kMaxResourceData = uint64_t(16) << 20;
// Shifts above this are refused, keeping offset << shift well inside 64 bits.
constexpr uint16_t kShiftLimit = 24;

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool ReadNeHeaderOffset(ByteSource& src, uint32_t* offset) {
    std::string mz, sig;
    // The MZ header must have 64 bytes; the 4-byte value at 0x3C locates the NE header.
    if (!src.ReadExact(0, 64, &mz) || mz[0] != 'M' || mz[1] != 'Z') return false;
    *offset = DecodeLE32(U8(mz) + 0x3C);
    return src.ReadExact(*offset, 2, &sig) && sig == "NE";
}

struct NeResource {
    uint16_t id = 0;   // with the top bit when numeric
    std::string name;  // for a named resource
    uint64_t offset = 0, length = 0;
};

}  // namespace

bool IsNeFile(ByteSource& src) {
    uint32_t header;
    return ReadNeHeaderOffset(src, &header);
}

bool ReadNeGroupIcons(ByteSource& src, const ResourceIconVisitor& visit) {
    uint32_t header;
    if (!ReadNeHeaderOffset(src, &header)) return false;
    std::string ne;
    if (!src.ReadExact(header, 0x40, &ne)) return false;
    // The resource table offset counts from the NE header's start.
    const uint64_t table_start = uint64_t(header) + DecodeLE16(U8(ne) + 0x24);
    if (table_start >= src.size()) return false;
    std::string table;
    const size_t table_size =
        size_t(std::min<uint64_t>(kMaxResourceTable, src.size() - table_start));
    if (!src.ReadExact(table_start, table_size, &table)) return false;

    ByteReader in(table);
    uint16_t shift;
    if (!in.ReadLE16(&shift) || shift > kShiftLimit) return false;

    std::vector<NeResource> groups;
    std::map<uint16_t, NeResource> icons;  // by ID, the first of each
    for (;;) {
        uint16_t type, count;
        if (!in.ReadLE16(&type) || type == 0) break;
        if (!in.ReadLE16(&count) || !in.Skip(4)) break;
        for (uint16_t i = 0; i < count; ++i) {
            uint16_t offset, length, flags, id, handle, usage;
            if (!in.ReadLE16(&offset) || !in.ReadLE16(&length) || !in.ReadLE16(&flags) ||
                !in.ReadLE16(&id) || !in.ReadLE16(&handle) || !in.ReadLE16(&usage)) {
                break;
            }
            NeResource r;
            r.id = id;
            // Offsets and lengths count in 2^shift-byte units: with shift 4, offset 0x20 is file
            // offset 0x200.
            r.offset = uint64_t(offset) << shift;
            r.length = uint64_t(length) << shift;
            if (type == (0x8000 | kResourceTypeGroupIcon)) {
                // A group ID without the top bit is a table offset pointing at a length byte
                // followed by the characters.
                if (!(id & 0x8000)) {
                    ByteReader name(table);
                    uint8_t n;
                    std::string_view chars;
                    if (name.Seek(id) && name.ReadU8(&n) && name.ReadBytes(n, &chars)) {
                        r.name = Cp1252OrUtf8ToUtf8(chars);
                    }
                }
                groups.push_back(std::move(r));
            } else if (type == (0x8000 | kResourceTypeIcon) && (id & 0x8000)) {
                // Only numeric icon IDs are kept, masked to 15 bits. emplace keeps the first entry
                // of a repeated ID.
                icons.emplace(uint16_t(id & 0x7FFF), std::move(r));
            }
        }
    }

    // A resource's length is rounded up to the alignment; the file may end before that.
    auto read = [&](const NeResource& r, std::string* out) {
        if (r.offset >= src.size()) return false;
        // Reads the rounded length, but no more than what remains of the file or 16 MiB. An offset
        // at or past the end fails.
        const uint64_t n = std::min({r.length, src.size() - r.offset, kMaxResourceData});
        return src.ReadExact(r.offset, size_t(n), out);
    };
    const IconImageLookup lookup = [&](uint16_t id, std::string* image) {
        // The top bit is masked, so an ID with or without it finds the same icon.
        const auto it = icons.find(uint16_t(id & 0x7FFF));
        return it != icons.end() && read(it->second, image);
    };
    for (const NeResource& g : groups) {
        std::string group_bytes;
        ResourceIcon icon;
        if (!read(g, &group_bytes) || !AssembleGroupIcon(group_bytes, lookup, &icon.icon_file)) {
            continue;
        }
        icon.numeric = (g.id & 0x8000) != 0;
        // Numeric groups are named by their decimal ID, named ones by their converted name.
        icon.name = icon.numeric ? std::to_string(g.id & 0x7FFF) : g.name;
        if (!visit(icon)) break;
    }
    // Returns true even when no group is assembled, since the table itself was readable.
    return true;
}

}  // namespace zenolt
