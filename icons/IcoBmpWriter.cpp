/*
 * Produces the bitmap half of a conversion. BuildBitmapPixels merges the mask into the colour
 * nibbles. WriteBitmapFile then writes the file header, the adjusted information header, the
 * palette and those pixels into the working file, in that order, and closes it.
 */
#include "icons/IcoBmpWriter.h"

#include "platform/Coding.h"

namespace zenolt {

std::array<uint8_t, kColourImage16Size> BuildBitmapPixels(const IconImage16& image,
                                                          uint8_t transparent_color_map) {
    // Only four bits fit a pixel; the default 255 gives index 15.
    const uint8_t t = transparent_color_map & 0x0F;
    std::array<uint8_t, kColourImage16Size> pixels{};
    for (int row = 0; row < 32; ++row) {
        for (int x = 0; x < 32; ++x) {
            const size_t byte = size_t(row * 16 + x / 2);
            const bool high = (x % 2) == 0;
            // The leftmost pixel is the highest bit: x = 9 reads byte row*4+1, shifted right by 6.
            const bool transparent = (image.mask[size_t(row * 4 + x / 8)] >> (7 - x % 8)) & 1;
            const uint8_t own =
                high ? uint8_t(image.colour[byte] >> 4) : uint8_t(image.colour[byte] & 0x0F);
            const uint8_t value = transparent ? t : own;
            // Each nibble of the zeroed array is written exactly once, so OR places it without
            // clearing.
            pixels[byte] |= high ? uint8_t(value << 4) : value;
        }
    }
    return pixels;
}

bool WriteBitmapFile(const IconImage16& image,
                     const std::array<uint8_t, kColourImage16Size>& pixels, WorkingFile* file,
                     std::string* message) {
    // The rest of the 14 bytes, the two reserved fields included, is zero-initialised.
    uint8_t file_header[kBitmapFileHeaderSize] = {'B', 'M'};
    EncodeLE32(file_header + 2, uint32_t(kBitmapFileSize));
    EncodeLE32(file_header + 10, uint32_t(kBitmapPixelOffset));

    std::array<uint8_t, kBitmapInfoHeaderSize> info = image.info_header;
    // Offset 8 is the height; 64 becomes 32 because the mask is not written.
    EncodeLE32(info.data() + 8, DecodeLE32(info.data() + 8) / 2);  // colour image only
    EncodeLE32(info.data() + 20, uint32_t(kColourImage16Size));

    file->Clear();
    const std::pair<const void*, size_t> parts[] = {
        {file_header, sizeof file_header},
        {info.data(), info.size()},
        {image.palette.data(), image.palette.size()},
        {pixels.data(), pixels.size()},
    };
    for (const auto& [data, size] : parts) {
        // A short write stops at once; the close is still attempted, and its error replaces the
        // write message.
        if (file->Write(data, size) != size) {
            *message = kMsgBitmapWrite;
            // The file is still closed; an error there would be reported over this one.
            if (!file->Close()) *message = kMsgBitmapClose;
            return false;
        }
    }
    // The close can fail even after every write succeeded.
    if (!file->Close()) {
        *message = kMsgBitmapClose;
        return false;
    }
    return true;
}

}  // namespace zenolt
