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
#include <limits>
#include <string>

#include "icons/IcoBmpReader.h"

namespace zenolt {

inline constexpr size_t kBitmapFileHeaderSize = 14;
inline constexpr size_t kBitmapPixelOffset = 118;
inline constexpr size_t kBitmapFileSize = 630;

inline constexpr const char kMsgBitmapWrite[] = "BITMAP: Bitmap File Error";
inline constexpr const char kMsgBitmapClose[] = "BITMAP: Bitmap File Closing Error";

// A working file kept in memory. It can be given a capacity, past which writes come up short,
// and made to report an error on closing: the two ways a real file fails its writer.
class WorkingFile {
public:
    WorkingFile() = default;
    static WorkingFile Failing(size_t capacity, bool close_fails) {
        WorkingFile f;
        f.capacity_ = capacity;
        f.close_fails_ = close_fails;
        return f;
    }

    // Starts the file anew (its failure settings stay).
    void Clear() { bytes_.clear(); }
    // Returns the count of bytes written, fewer than n when the capacity is reached.
    size_t Write(const void* data, size_t n);
    // False when closing reports an I/O error.
    bool Close() const { return !close_fails_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    size_t capacity_ = std::numeric_limits<size_t>::max();
    bool close_fails_ = false;
};

// The 512 pixel bytes of the bitmap.
std::array<uint8_t, kColourImage16Size> BuildBitmapPixels(const IconImage16& image,
                                                          uint8_t transparent_color_map);

// Writes the bitmap file for image and pixels into *file (cleared first). True on success;
// otherwise false with *message set to the writer's error.
bool WriteBitmapFile(const IconImage16& image,
                     const std::array<uint8_t, kColourImage16Size>& pixels, WorkingFile* file,
                     std::string* message);

}  // namespace zenolt
