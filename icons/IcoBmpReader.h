#pragma once
// Reading the working icon file of a conversion (TIcoBmp), the standard icon file format,
// little-endian throughout:
//
//   directory header   6 bytes   reserved (2), type (2), entry count (2)
//   directory entry   16 bytes   width (1), height (1), colour count (1), reserved (1),
//                                planes (2), bit count (2), image size (4), image offset (4)
//   at the image offset:
//     information header  40 bytes  size (4), width (4), height (4: colour image + mask, so
//                                    twice the icon height), planes (2), bit count (2),
//                                    compression (4), image size (4), x and y resolution (4 each),
//                                    colours used (4), important colours (4)
//     palette             64 bytes  16 entries of blue, green, red, reserved
//     colour image       512 bytes  32 rows of 16 bytes, bottom row first, two pixels a byte,
//                                    the left pixel in the high four bits
//     mask               128 bytes  32 rows of 4 bytes, bottom row first, one bit a pixel, the
//                                    leftmost in the highest bit; a set bit is transparent
//
// The first entry that is 32 x 32 with 16 colours is used, else the last entry read. Only an
// image whose header says width 32, height 64 and 4 bits per pixel is read further.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zenolt {

inline constexpr size_t kIconDirHeaderSize = 6;
inline constexpr size_t kIconDirEntrySize = 16;
inline constexpr size_t kBitmapInfoHeaderSize = 40;
inline constexpr size_t kPalette16Size = 64;
inline constexpr size_t kColourImage16Size = 512;  // 32 rows x 16 bytes
inline constexpr size_t kMask32Size = 128;         // 32 rows x 4 bytes

// Messages of the read, in the words the user sees.
inline constexpr const char kMsgIconHeader[] = "Could not read the Icon Header correctly";
inline constexpr const char kMsgGeneralConversion[] = "General Conversion Failure";
inline constexpr const char kMsgBitmapFile[] = "Bitmap File Error";
inline constexpr const char kMsgIconFile[] = "Icon File Error";

// The parts of a 32 x 32, 16-colour icon image, as stored.
struct IconImage16 {
    std::array<uint8_t, kBitmapInfoHeaderSize> info_header{};
    std::array<uint8_t, kPalette16Size> palette{};
    std::array<uint8_t, kColourImage16Size> colour{};
    std::array<uint8_t, kMask32Size> mask{};
};

// Reads icon_file. True when nothing failed; otherwise false with *message holding the last
// failure's text (empty when the file is shorter than its 6-byte header). Never reads outside
// icon_file: an offset past its end is a short read.
bool ReadIconFile16(std::string_view icon_file, IconImage16* image, std::string* message);

}  // namespace zenolt
