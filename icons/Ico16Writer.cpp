/*
 * Writes a list picture as a fixed 766-byte, 16-colour icon file. The header fields are written as
 * constants, the palette comes from Standard16Palette, and each pixel is either mapped to its
 * nearest palette index or, when mostly transparent, given index 0 with its mask bit set.
 */
#include "icons/Ico16Writer.h"

#include "platform/Coding.h"

namespace zenolt {

const std::array<Rgba, 16>& Standard16Palette() {
    static const std::array<Rgba, 16> palette = {{
        {0, 0, 0, 255},
        {128, 0, 0, 255},
        {0, 128, 0, 255},
        {128, 128, 0, 255},
        {0, 0, 128, 255},
        {128, 0, 128, 255},
        {0, 128, 128, 255},
        {192, 192, 192, 255},
        {128, 128, 128, 255},
        {255, 0, 0, 255},
        {0, 255, 0, 255},
        {255, 255, 0, 255},
        {0, 0, 255, 255},
        {255, 0, 255, 255},
        {0, 255, 255, 255},
        {255, 255, 255, 255},
    }};
    return palette;
}

int NearestStandard16(const Rgba& colour) {
    int best = 0;
    // The value -1 means no candidate yet, so index 0 is always taken first. The strict < then
    // keeps the lower index on a tie: for (64,64,64), black and grey (128,128,128) are both at
    // distance 12288, so 0 wins.
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
        const Rgba& p = Standard16Palette()[size_t(i)];
        const long dr = long(colour.r) - p.r, dg = long(colour.g) - p.g, db = long(colour.b) - p.b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

std::string WriteIco16(const IconPicture& picture) {
    std::string out;
    out.reserve(kIco16FileSize);
    PutLE16(&out, 0);
    PutLE16(&out, 1);
    PutLE16(&out, 1);
    out += char(32);
    out += char(32);
    out += char(16);
    out += char(0);
    PutLE16(&out, 1);
    PutLE16(&out, 4);
    // 744 = 40-byte header + 64-byte palette + 512 colour bytes + 128 mask bytes; the offset 22 is
    // the 6-byte header plus one 16-byte entry.
    PutLE32(&out, 744);
    PutLE32(&out, 22);

    PutLE32(&out, 40);
    PutLE32(&out, 32);
    // A height of 64 counts the colour image and the mask together, twice the 32-pixel side.
    PutLE32(&out, 64);
    PutLE16(&out, 1);
    PutLE16(&out, 4);
    PutLE32(&out, 0);
    // 640 = 512 colour bytes + 128 mask bytes.
    PutLE32(&out, 640);
    for (int i = 0; i < 4; ++i) PutLE32(&out, 0);

    for (const Rgba& c : Standard16Palette()) {
        out += char(c.b);
        out += char(c.g);
        out += char(c.r);
        out += char(0);
    }
    std::string colour(512, '\0'), mask(128, '\0');
    for (int row = 0; row < kIconSide; ++row) {
        // Rows are stored bottom first, so output row 0 takes picture row 31.
        const int y = kIconSide - 1 - row;
        for (int x = 0; x < kIconSide; ++x) {
            const Rgba& p = picture.at(x, y);
            const bool transparent = p.a < 128;
            const int index = transparent ? 0 : NearestStandard16(p);
            char& byte = colour[size_t(row * 16 + x / 2)];
            // The buffer starts zeroed, so OR fills each half once; an even x takes the high four
            // bits. For example x = 3 lands in the low half of byte row*16+1.
            byte = char(uint8_t(byte) | (x % 2 == 0 ? index << 4 : index));
            if (transparent) {
                char& m = mask[size_t(row * 4 + x / 8)];
                // Each 32-pixel row needs exactly 4 mask bytes, so no padding is needed; x = 10
                // sets 0x80 >> 2 = 0x20 in byte row*4+1.
                m = char(uint8_t(m) | (0x80 >> (x % 8)));
            }
        }
    }
    out += colour;
    out += mask;
    return out;
}

}  // namespace zenolt
