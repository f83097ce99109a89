#pragma once
// The icon list's filler: the found-file handler of the directory walker that fills the icon
// list. The list only grows; each run of the walker starts the filler anew (Start), which resets
// the count of icons added but never the list.

#include <string>
#include <vector>

#include "icons/IconPicture.h"

namespace zenolt {

struct IconListItem {
    IconPicture picture;
    std::string source_path;  // the file it came from
    int source_index = 0;     // its number in that file, from 0
};

class IconListFiller {
public:
    static constexpr int kIconLimit = 200;

    // Before each walker run: the limit back to 200, the count to 0.
    void Start() {
        icon_limit_ = kIconLimit;
        icon_count_ = 0;
    }

    // One found file: when no more than the limit has been added so far, every icon of the file
    // is appended, the last file taken may go past the limit by its own icons. A file that is no
    // icon file, program or library, or cannot be read, adds nothing.
    void FileIterator2FoundFile(const std::string& path);

    int IconLimit() const { return icon_limit_; }
    int IconCount() const { return icon_count_; }
    const std::vector<IconListItem>& Items() const { return items_; }

private:
    int icon_limit_ = kIconLimit;
    int icon_count_ = 0;
    std::vector<IconListItem> items_;
};

}  // namespace zenolt
