#include "icons/GroupIcon.h"

#include <vector>

#include "platform/Coding.h"

namespace zenolt {

bool AssembleGroupIcon(std::string_view group, const IconImageLookup& lookup,
                       std::string* icon_file) {
    ByteReader in(group);
    uint16_t reserved, type, count;
    if (!in.ReadLE16(&reserved) || !in.ReadLE16(&type) || !in.ReadLE16(&count)) return false;
    if (type != 1 || count == 0) return false;

    struct Image {
        std::string_view entry;  // the first 12 bytes of the 14-byte entry
        std::string bytes;
    };
    std::vector<Image> images;
    size_t total = 0;
    for (uint16_t i = 0; i < count; ++i) {
        std::string_view entry;
        if (!in.ReadBytes(kGroupIconEntrySize, &entry)) break;
        const uint16_t id = DecodeLE16(reinterpret_cast<const uint8_t*>(entry.data()) + 12);
        Image image{entry.substr(0, 12), {}};
        if (!lookup(id, &image.bytes) || image.bytes.empty()) continue;
        // NE resources are padded to their alignment; the group knows the true size.
        const uint32_t declared = DecodeLE32(reinterpret_cast<const uint8_t*>(entry.data()) + 8);
        if (declared > 0 && declared < image.bytes.size()) image.bytes.resize(declared);
        // A group naming one large image many times must not fill the memory.
        total += image.bytes.size();
        if (total > kMaxAssembledIconSize) break;
        images.push_back(std::move(image));
    }
    if (images.empty()) return false;

    std::string out;
    PutLE16(&out, 0);
    PutLE16(&out, 1);
    PutLE16(&out, uint16_t(images.size()));
    size_t offset = 6 + 16 * images.size();
    for (const Image& image : images) {
        out.append(image.entry.substr(0, 8));
        PutLE32(&out, uint32_t(image.bytes.size()));  // the true size, whatever the group says
        PutLE32(&out, uint32_t(offset));
        offset += image.bytes.size();
    }
    for (const Image& image : images) out += image.bytes;
    *icon_file = std::move(out);
    return true;
}

}  // namespace zenolt
