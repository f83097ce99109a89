#include "icons/IconListFiller.h"

#include "icons/IcoFile.h"
#include "icons/IconExtractor.h"
#include "platform/FileByteSource.h"

namespace zenolt {

void IconListFiller::FileIterator2FoundFile(const std::string& path) {
    if (icon_count_ > icon_limit_) return;  // checked once per file, before its icons
    const auto src = FileByteSource::Open(path, FileByteSource::Links::kFollow);
    if (!src) return;
    int index = 0;
    ForEachIcon(*src, [&](const ResourceIcon& icon) {
        auto picture = IcoFilePicture(icon.icon_file);
        if (!picture) return false;  // as the platform's n-th icon, a broken one ends the file
        items_.push_back({*picture, path, index++});
        ++icon_count_;
        return true;
    });
}

}  // namespace zenolt
