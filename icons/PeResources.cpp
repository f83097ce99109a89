/*
 * Reads the icon groups of a PE file, 32- or 64-bit. LoadPe finds the section table and the
 * resource directory's RVA, then loads the rest of the section holding that directory. The
 * resource tree is walked by type, name and first language. MapRva and ReadRva turn RVAs into file
 * offsets to fetch group and icon data. Each group is assembled by AssembleGroupIcon through a
 * lookup of icon resources by ID. Reads are bounded by the section's raw data, the file's size and
 * fixed caps.
 */
#include "icons/PeResources.h"

#include <algorithm>
#include <map>
#include <vector>

#include "icons/GroupIcon.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt {

namespace {

constexpr size_t kMaxSections = 96 * 4;
// These cap the directory bytes held in memory and the bytes of any single resource.
constexpr size_t kMaxResourceDirectory = size_t(64) << 20;
constexpr size_t kMaxResourceData = size_t(16) << 20;

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Section {
    // Fields are in the struct's order, not the section header's, which holds the virtual size at
    // 8, the address at 12, the raw size at 16 and the raw offset at 20.
    uint32_t virtual_address, virtual_size, raw_size, raw_offset;
};

struct PeImage {
    std::vector<Section> sections;
    uint32_t resource_rva = 0;
    std::string resources;  // the resource directory's bytes from its start
};

bool ReadPeHeaderOffset(ByteSource& src, uint32_t* offset) {
    std::string mz, sig;
    if (!src.ReadExact(0, 64, &mz) || mz[0] != 'M' || mz[1] != 'Z') return false;
    *offset = DecodeLE32(U8(mz) + 0x3C);
    // The signature is "PE" followed by two NUL bytes. The length argument keeps the NULs in the
    // comparison string.
    return src.ReadExact(*offset, 4, &sig) && sig == std::string("PE\0\0", 4);
}

// The file offset of an RVA and how many bytes of its section follow it there.
bool MapRva(const PeImage& pe, uint32_t rva, uint64_t* offset, uint64_t* available) {
    for (const Section& s : pe.sections) {
        // An RVA belongs to the first section whose span, the larger of its virtual and raw sizes,
        // contains it. Take a section at 0x1000 with virtual size 0x3000 and raw size 0x2000 at
        // file offset 0x400. RVA 0x1800 maps to 0xC00 with 0x1800 bytes available. RVA 0x3500 lies
        // past the raw data and fails.
        const uint32_t span = std::max(s.virtual_size, s.raw_size);
        if (rva < s.virtual_address || rva - s.virtual_address >= span) continue;
        const uint32_t delta = rva - s.virtual_address;
        if (delta >= s.raw_size) return false;  // in the section's zero-filled tail
        *offset = uint64_t(s.raw_offset) + delta;
        *available = s.raw_size - delta;
        return true;
    }
    return false;
}

bool ReadRva(ByteSource& src, const PeImage& pe, uint32_t rva, uint32_t size, size_t cap,
             std::string* out) {
    uint64_t offset, available;
    if (!MapRva(pe, rva, &offset, &available)) return false;
    // A size beyond the rest of the section's raw data, or beyond cap, is refused rather than
    // read.
    if (size > available || size > cap) return false;
    return src.ReadExact(offset, size, out);
}

bool LoadPe(ByteSource& src, PeImage* pe) {
    uint32_t header;
    if (!ReadPeHeaderOffset(src, &header)) return false;
    std::string file_header;
    // The 20-byte file header follows the 4-byte signature: the section count is at 2, the
    // optional-header size at 16.
    if (!src.ReadExact(uint64_t(header) + 4, 20, &file_header)) return false;
    const uint16_t section_count = DecodeLE16(U8(file_header) + 2);
    const uint16_t optional_size = DecodeLE16(U8(file_header) + 16);
    std::string optional;
    if (!src.ReadExact(uint64_t(header) + 24, optional_size, &optional) || optional.size() < 2) {
        return false;
    }
    const uint16_t magic = DecodeLE16(U8(optional));
    size_t count_at;
    // The data directory count sits at 92 in a PE32 optional header and at 108 in a PE32+ one.
    // Other magic values are refused.
    if (magic == 0x10B) {
        count_at = 92;
    } else if (magic == 0x20B) {
        count_at = 108;
    } else {
        return false;
    }
    ByteReader opt(optional);
    uint32_t directory_count;
    // Resources are the third data directory, so more than two entries are required. The two
    // 8-byte entries before it are skipped.
    if (!opt.Seek(count_at) || !opt.ReadLE32(&directory_count) || directory_count <= 2) {
        return false;
    }
    uint32_t resource_size;
    if (!opt.Skip(2 * 8) || !opt.ReadLE32(&pe->resource_rva) || !opt.ReadLE32(&resource_size)) {
        return false;
    }
    // Without a resource directory, loading fails, and ReadPeGroupIcons returns false.
    if (pe->resource_rva == 0) return false;

    if (section_count > kMaxSections) return false;
    std::string table;
    // The section table follows the optional header, 40 bytes per section, with the count capped
    // at kMaxSections.
    if (!src.ReadExact(uint64_t(header) + 24 + optional_size, size_t(section_count) * 40, &table)) {
        return false;
    }
    for (size_t i = 0; i < section_count; ++i) {
        const uint8_t* s = U8(table) + i * 40;
        pe->sections.push_back(
            {DecodeLE32(s + 12), DecodeLE32(s + 8), DecodeLE32(s + 16), DecodeLE32(s + 20)});
    }
    // The whole rest of the section holding the directory: the declared size is often short.
    uint64_t offset, available;
    if (!MapRva(*pe, pe->resource_rva, &offset, &available)) return false;
    available = std::min<uint64_t>(
        {available, kMaxResourceDirectory, src.size() - std::min(src.size(), offset)});
    return src.ReadExact(offset, size_t(available), &pe->resources);
}

struct DirEntry {
    uint32_t name;    // top bit: name offset
    uint32_t target;  // top bit: subdirectory offset
};

bool ReadDirectory(const std::string& res, uint32_t offset, std::vector<DirEntry>* entries) {
    entries->clear();
    ByteReader in(res);
    uint16_t named, ids;
    // A directory starts with 12 bytes of characteristics, time stamp and version, then the named
    // and ID entry counts, followed by 8-byte entries. A truncated list keeps the entries read and
    // still returns true.
    if (!in.Seek(offset) || !in.Skip(12) || !in.ReadLE16(&named) || !in.ReadLE16(&ids)) {
        return false;
    }
    const size_t count = size_t(named) + ids;
    for (size_t i = 0; i < count; ++i) {
        DirEntry e;
        if (!in.ReadLE32(&e.name) || !in.ReadLE32(&e.target)) break;
        entries->push_back(e);
    }
    return true;
}

bool IsDirectory(uint32_t target) { return (target & 0x80000000u) != 0; }
uint32_t OffsetOf(uint32_t value) { return value & 0x7FFFFFFFu; }

// The data entry of a name-level entry: its first language.
bool FirstLanguageData(const std::string& res, const DirEntry& name_entry, uint32_t* rva,
                       uint32_t* size) {
    // A name entry may point straight at a data entry. Otherwise the first entry of its language
    // directory is taken, and it must itself be a data entry.
    uint32_t data_offset = OffsetOf(name_entry.target);
    if (IsDirectory(name_entry.target)) {
        std::vector<DirEntry> languages;
        if (!ReadDirectory(res, OffsetOf(name_entry.target), &languages)) return false;
        if (languages.empty() || IsDirectory(languages[0].target)) return false;
        data_offset = OffsetOf(languages[0].target);
    }
    ByteReader in(res);
    // A data entry begins with the RVA and size of the resource's bytes.
    return in.Seek(data_offset) && in.ReadLE32(rva) && in.ReadLE32(size);
}

bool FindType(const std::string& res, uint16_t type, DirEntry* found) {
    std::vector<DirEntry> types;
    if (!ReadDirectory(res, 0, &types)) return false;
    for (const DirEntry& e : types) {
        // Only a numeric type ID that leads to a subdirectory matches.
        if (!IsDirectory(e.name) && e.name == type && IsDirectory(e.target)) {
            *found = e;
            return true;
        }
    }
    return false;
}

std::string Utf16Name(const std::string& res, uint32_t offset) {
    ByteReader in(res);
    uint16_t length;
    // A name is a 16-bit count of UTF-16LE units followed by the units.
    if (!in.Seek(offset) || !in.ReadLE16(&length)) return {};
    std::string out;
    for (uint16_t i = 0; i < length; ++i) {
        uint16_t u;
        if (!in.ReadLE16(&u)) break;
        uint32_t c = u;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < length) {
            uint16_t low;
            if (in.ReadLE16(&low) && low >= 0xDC00 && low < 0xE000) {
                // A high and a low surrogate combine: D83D followed by DE00 gives 0x10000 + (0x3D
                // << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((uint32_t(u) - 0xD800) << 10) + (low - 0xDC00u);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (u >= 0xD800 && u < 0xE000) {
            // A lone low surrogate, or a high one that is the last unit, becomes U+FFFD.
            c = 0xFFFD;
        }
        AppendUtf8(&out, c);
    }
    return out;
}

}  // namespace

bool IsPeFile(ByteSource& src) {
    uint32_t header;
    return ReadPeHeaderOffset(src, &header);
}

bool ReadPeGroupIcons(ByteSource& src, const ResourceIconVisitor& visit) {
    PeImage pe;
    if (!LoadPe(src, &pe)) return false;
    DirEntry groups_type, icons_type;
    // A PE without group icons returns true with no visits, so ForEachIcon does not try NE.
    if (!FindType(pe.resources, kResourceTypeGroupIcon, &groups_type)) return true;
    const bool have_icons = FindType(pe.resources, kResourceTypeIcon, &icons_type);
    std::vector<DirEntry> icon_entries;
    if (have_icons) ReadDirectory(pe.resources, OffsetOf(icons_type.target), &icon_entries);
    std::map<uint32_t, DirEntry> icons_by_id;  // the first entry of each ID
    for (const DirEntry& e : icon_entries) {
        // Only numeric icon IDs are kept; emplace keeps the first entry of a repeated ID.
        if (!IsDirectory(e.name)) icons_by_id.emplace(e.name, e);
    }

    // Finds the icon by ID, takes its first language's data entry and reads at most 16 MiB from
    // that RVA.
    const IconImageLookup lookup = [&](uint16_t id, std::string* image) {
        const auto it = icons_by_id.find(id);
        uint32_t rva, size;
        return it != icons_by_id.end() &&
               FirstLanguageData(pe.resources, it->second, &rva, &size) &&
               ReadRva(src, pe, rva, size, kMaxResourceData, image);
    };

    std::vector<DirEntry> groups;
    ReadDirectory(pe.resources, OffsetOf(groups_type.target), &groups);
    for (const DirEntry& g : groups) {
        uint32_t rva, size;
        std::string group_bytes;
        ResourceIcon icon;
        if (!FirstLanguageData(pe.resources, g, &rva, &size) ||
            !ReadRva(src, pe, rva, size, kMaxResourceData, &group_bytes) ||
            !AssembleGroupIcon(group_bytes, lookup, &icon.icon_file)) {
            continue;  // a damaged group is no icon
        }
        // Numeric groups are named by their decimal ID, named ones by their UTF-16 name converted
        // by Utf16Name.
        icon.numeric = !IsDirectory(g.name);
        icon.name =
            icon.numeric ? std::to_string(g.name) : Utf16Name(pe.resources, OffsetOf(g.name));
        // A visitor returning false stops the walk, but the result is still true.
        if (!visit(icon)) break;
    }
    return true;
}

}  // namespace zenolt
