/*
 * Runs one icon-to-bitmap conversion through in-memory working files: first the read, then the
 * pixel build, then the write. Each failure stores a fixed user message and fires OnFail. The
 * detailed message from the read or write is discarded.
 */
#include "icons/IcoBmp.h"

#include "icons/IcoBmpReader.h"
#include "icons/TIcon.h"

namespace zenolt {

namespace {
constexpr const char kMsgReadFailed[] = "Could not convert Icon to Bitmap";
constexpr const char kMsgWriteFailed[] = "General Executable Icon Conversion Failure";
}  // namespace

void TIcoBmp::Fail(const char* message) {
    last_error_ = message;
    if (on_fail_) on_fail_(this);
}

bool TIcoBmp::ConvertIcon(const TIcon& icon, std::string* bitmap) {
    return ConvertIconBytes(icon.SaveToBytes(), bitmap);
}

bool TIcoBmp::ConvertIconBytes(std::string_view icon_file_bytes, std::string* bitmap630) {
    // Both working files are reset first, so whatever a previous failed conversion left behind is
    // replaced.
    working_icon_.assign(icon_file_bytes);
    working_bitmap_.Clear();

    IconImage16 image;
    std::string message;
    if (!ReadIconFile16(working_icon_, &image, &message)) {
        Fail(kMsgReadFailed);
        return false;
    }
    const auto pixels = BuildBitmapPixels(image, transparent_color_map_);
    if (!WriteBitmapFile(image, pixels, &working_bitmap_, &message)) {
        Fail(kMsgWriteFailed);
        return false;
    }
    *bitmap630 = working_bitmap_.bytes();
    working_icon_.clear();
    working_bitmap_.Clear();
    return true;
}

}  // namespace zenolt
