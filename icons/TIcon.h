#pragma once
// The icon object: what the chosen-icon picture holds and what the converter saves.
//
// It is one of
//   - empty (a cleared picture): writes nothing;
//   - an icon file's bytes (an .ico file, an icon assembled from a program's resources, the
//     built-in default icon): written back unchanged, whatever its images;
//   - a picture taken from the icon list: written as an icon file holding one 32 x 32 image of
//     16 colours (Ico16Writer.h).
// So a 16-colour icon file converts to a bitmap, and a list picture always does, while the
// two-colour default icon does not.

#include <optional>
#include <string>
#include <string_view>

#include "icons/IconPicture.h"

namespace zenolt {

class TIcon {
public:
    TIcon() = default;
    static TIcon FromFileBytes(std::string icon_file_bytes);
    static TIcon FromPicture(const IconPicture& picture);
    // The built-in default icon: a two-colour 32 x 32 disk of our own drawing.
    static TIcon Default();

    bool Empty() const { return kind_ == Kind::kEmpty; }
    void Clear() { *this = TIcon(); }

    // The icon object's file writer.
    std::string SaveToBytes() const;

    // The picture to show: a list picture as is, an icon file's best 32 x 32 image (scaled where
    // it has none); nothing for an empty icon or unreadable bytes.
    std::optional<IconPicture> Picture() const;

private:
    enum class Kind { kEmpty, kFileBytes, kPicture };
    Kind kind_ = Kind::kEmpty;
    std::string bytes_;
    IconPicture picture_{};
};

}  // namespace zenolt
