/*
 * Tells a file's kind from its first six bytes and hands each of its icons to a visitor. An icon
 * file is read whole as one icon. A file starting with MZ is tried as PE, then as NE. ExtractIcons
 * and ExtractIcon both run visitors over ForEachIcon.
 */
#include "icons/IconExtractor.h"

#include "icons/IcoFile.h"
#include "icons/NeResources.h"
#include "icons/PeResources.h"
#include "platform/FileByteSource.h"

namespace zenolt {

void ForEachIcon(ByteSource& src, const ResourceIconVisitor& visit) {
    std::string head;
    if (!src.ReadExact(0, 6, &head)) return;
    if (LooksLikeIcoFile(head)) {
        ResourceIcon icon;
        if (src.size() <= kMaxIcoFileSize &&
            src.ReadExact(0, size_t(src.size()), &icon.icon_file)) {
            visit(icon);
        }
        return;
    }
    if (head[0] != 'M' || head[1] != 'Z') return;
    // Only when the PE reader returns false is NE tried.
    if (ReadPeGroupIcons(src, visit)) return;
    ReadNeGroupIcons(src, visit);
}

std::vector<ResourceIcon> ExtractIcons(ByteSource& src) {
    std::vector<ResourceIcon> icons;
    ForEachIcon(src, [&](const ResourceIcon& icon) {
        icons.push_back(icon);
        return true;
    });
    return icons;
}

std::optional<TIcon> ExtractIcon(const std::string& path, int index) {
    if (index < 0) return std::nullopt;
    const auto src = FileByteSource::Open(path, FileByteSource::Links::kFollow);
    if (!src) return std::nullopt;
    std::optional<TIcon> found;
    int i = 0;
    ForEachIcon(*src, [&](const ResourceIcon& icon) {
        // With index 2, the first two icons return true and are skipped; the third is converted
        // and ends the walk.
        if (i++ < index) return true;
        found = TIcon::FromFileBytes(icon.icon_file);
        return false;
    });
    return found;
}

}  // namespace zenolt
