#pragma once
// Building and writing the converted bitmap file (TIcoBmp), the standard bitmap file format,
// little-endian, 630 bytes in all:
//
//   offset  size  content
//        0     2  "BM"
//        2     4  file size: 630
//        6     2  0
//        8     2  0
//       10     4  offset of the pixel data: 118
//       14    40  the icon's information header with its height halved (64 -> 32) and its image
//                 size set to 512; every other field as read
//       54    64  the icon's palette, unchanged
//      118   512  pixel data: 32 rows of 16 bytes, bottom row first, two pixels a byte
//
// A pixel whose mask bit is set becomes the low four bits of the transparent colour map; any
// other keeps its own four bits. The other half of its byte is never touched.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "icons/IcoBmpReader.h"
#include "icons/WorkingFile.h"

namespace zenolt {

inline constexpr size_t kBitmapFileHeaderSize = 14;
inline constexpr size_t kBitmapPixelOffset = 118;
inline constexpr size_t kBitmapFileSize = 630;

inline constexpr const char kMsgBitmapWrite[] = "BITMAP: Bitmap File Error";
inline constexpr const char kMsgBitmapClose[] = "BITMAP: Bitmap File Closing Error";

// The 512 pixel bytes of the bitmap.
std::array<uint8_t, kColourImage16Size> BuildBitmapPixels(const IconImage16& image,
                                                          uint8_t transparent_color_map);

// Writes the bitmap file for image and pixels into *file (cleared first). True on success;
// otherwise false with *message set to the writer's error.
bool WriteBitmapFile(const IconImage16& image,
                     const std::array<uint8_t, kColourImage16Size>& pixels, WorkingFile* file,
                     std::string* message);

}  // namespace zenolt
