#pragma once
// Reading icon files of any kind for the icon list. Layout (little-endian):
//
//   directory header   6 bytes   reserved 0 (2), type 1 (2), entry count (2)
//   directory entry   16 bytes   width (1, 0 = 256), height (1, 0 = 256), colour count (1),
//                                reserved (1), planes (2), bit count (2), image size (4),
//                                image offset from the file start (4)
//   image at its offset, either
//     a PNG file (starts with the PNG signature), or
//     information header (40 bytes or longer: size, width, height = 2 x icon height, planes,
//     bit count, compression, ...), palette of 4-byte entries for 1, 4 and 8 bits per pixel
//     (colours used, or 2^bits when 0), colour image (rows padded to 4 bytes, bottom row
//     first), mask (1 bit a pixel, rows padded to 4 bytes, bottom row first, set = transparent).
//
// Colour images of 1, 4, 8, 24 and 32 bits per pixel are read; a 32-bit image takes its alpha
// from its fourth byte, or from the mask when every alpha byte is 0. Every read is checked
// against the file's end.

#include <optional>
#include <string_view>
#include <vector>

#include "icons/IconPicture.h"
#include "icons/RgbaImage.h"

namespace zenolt {

struct IcoEntry {
    int width = 0;  // from the directory, 1..256
    int height = 0;
    int bit_count = 0;      // of the image itself where it can be told, else the directory's
    std::string_view data;  // the image's bytes, cut at the file's end
};

// True when bytes start like an icon file (reserved 0, type 1, at least one entry).
bool LooksLikeIcoFile(std::string_view bytes);

// The directory entries whose image lies (at least partly) inside the file; false when the
// file is not an icon file.
bool ReadIcoEntries(std::string_view bytes, std::vector<IcoEntry>* entries);

// Decodes one image to RGBA; false when it is damaged or of a kind not read.
bool DecodeIcoImage(std::string_view image_bytes, RgbaImage* out);

// The picture the icon list shows for an icon file: its deepest-colour 32 x 32 image, else its
// best other image scaled to 32 x 32. Nothing when no image decodes.
std::optional<IconPicture> IcoFilePicture(std::string_view bytes);

}  // namespace zenolt
