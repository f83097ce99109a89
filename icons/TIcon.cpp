/*
 * Builds TIcon values of each kind and turns them into icon-file bytes or a picture. SaveToBytes
 * and Picture switch on kind_, so only the member for the current kind is read; an empty icon
 * gives empty bytes and no picture. The default icon is an icon file assembled byte by byte here
 * from the drawing in DefaultIconPixel.
 */
#include "icons/TIcon.h"

#include "icons/Ico16Writer.h"
#include "icons/IcoFile.h"
#include "platform/Coding.h"

namespace zenolt {

namespace {

// The default icon's drawing: ' ' transparent, '#' black, '.' white. A floppy disk.
bool DefaultIconPixel(int x, int y, bool* white) {
    // The body is the square 3..28 with its top-right corner cut along a diagonal: at y = 3 the
    // columns 26 to 28 are outside, at y = 5 only column 28, and from y = 6 none are.
    const bool body = x >= 3 && x <= 28 && y >= 3 && y <= 28 && !(x - 25 > y - 3);
    if (!body) return false;
    const bool shutter = x >= 9 && x <= 22 && y >= 3 && y <= 11;
    const bool slot = x >= 17 && x <= 19 && y >= 5 && y <= 9;
    const bool label = x >= 7 && x <= 24 && y >= 16 && y <= 28;
    const bool line = label && x >= 9 && x <= 22 && (y == 19 || y == 22 || y == 25);
    *white = (shutter && !slot) || (label && !line);
    return true;
}

// A 32 x 32 icon file of one 1-bit image: header (6), entry (16), information header (40),
// palette black and white (8), colour image (128), mask (128).
std::string DefaultIconFile() {
    std::string out;
    PutLE16(&out, 0);
    PutLE16(&out, 1);
    PutLE16(&out, 1);
    out += char(32);
    out += char(32);
    out += char(2);
    out += char(0);
    PutLE16(&out, 1);
    PutLE16(&out, 1);
    PutLE32(&out, 40 + 8 + 128 + 128);
    // The image data starts at 22, right after the 6-byte header and the single 16-byte entry.
    PutLE32(&out, 22);
    PutLE32(&out, 40);
    PutLE32(&out, 32);
    // Height 64 is twice the image height, because the colour rows are followed by the mask rows.
    PutLE32(&out, 64);
    PutLE16(&out, 1);
    PutLE16(&out, 1);
    PutLE32(&out, 0);
    PutLE32(&out, 256);
    for (int i = 0; i < 4; ++i) PutLE32(&out, 0);
    PutLE32(&out, 0x00000000);
    PutLE32(&out, 0x00FFFFFF);
    std::string colour(128, '\0'), mask(128, '\0');
    for (int row = 0; row < 32; ++row) {
        // Rows are stored bottom-up, so the first stored row is the drawing's y = 31.
        const int y = 31 - row;
        for (int x = 0; x < 32; ++x) {
            bool white = false;
            // Each row is 4 bytes of 1-bit pixels with the leftmost pixel in the top bit: x = 10
            // in row 2 sets byte 9, bit 0x20.
            const size_t at = size_t(row * 4 + x / 8);
            const char bit = char(0x80 >> (x % 8));
            // A set mask bit marks a transparent pixel; a set colour bit picks palette entry 1,
            // white.
            if (!DefaultIconPixel(x, y, &white)) {
                mask[at] = char(mask[at] | bit);
            } else if (white) {
                colour[at] = char(colour[at] | bit);
            }
        }
    }
    return out + colour + mask;
}

}  // namespace

TIcon TIcon::FromFileBytes(std::string icon_file_bytes) {
    TIcon icon;
    icon.kind_ = Kind::kFileBytes;
    icon.bytes_ = std::move(icon_file_bytes);
    return icon;
}

TIcon TIcon::FromPicture(const IconPicture& picture) {
    TIcon icon;
    icon.kind_ = Kind::kPicture;
    icon.picture_ = picture;
    return icon;
}

TIcon TIcon::Default() { return FromFileBytes(DefaultIconFile()); }

std::string TIcon::SaveToBytes() const {
    switch (kind_) {
        case Kind::kFileBytes:
            return bytes_;
        case Kind::kPicture:
            return WriteIco16(picture_);
        case Kind::kEmpty:
            break;
    }
    return {};
}

std::optional<IconPicture> TIcon::Picture() const {
    switch (kind_) {
        case Kind::kFileBytes:
            return IcoFilePicture(bytes_);
        case Kind::kPicture:
            return picture_;
        case Kind::kEmpty:
            break;
    }
    return std::nullopt;
}

}  // namespace zenolt
