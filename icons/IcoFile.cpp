/*
 * Reads icon files into list pictures. ReadIcoEntries walks the directory and cuts out each
 * image's bytes. DecodeIcoImage turns one image, PNG or DIB, into an RgbaImage. IcoFilePicture
 * sorts the entries with Preferred, decodes them in that order and uses the first that decodes: it
 * is copied when it is 32 x 32 and otherwise passed to ScaleToIconPicture. Entries hold views into
 * the caller's bytes, so those bytes must outlive them.
 */
#include "icons/IcoFile.h"

#include <algorithm>

#include "icons/IconScaler.h"
#include "icons/PngImage.h"
#include "platform/Coding.h"

namespace zenolt {

namespace {

// Bits per pixel from the PNG's IHDR chunk: the depth at byte 24 times the channel count of the
// colour type at byte 25. Depth 8 with type 6 gives 32. Returns 0 when the data is too short or
// the colour type is unknown.
int PngBitCount(std::string_view png) {
    // IHDR follows the signature: length (4), "IHDR", width (4), height (4), depth, colour type.
    if (png.size() < 26) return 0;
    const int depth = uint8_t(png[24]);
    switch (uint8_t(png[25])) {
        case 0:
            return depth;  // grey
        case 2:
            return depth * 3;  // RGB
        case 3:
            return depth;  // palette
        case 4:
            return depth * 2;  // grey + alpha
        case 6:
            return depth * 4;  // RGBA
        default:
            return 0;
    }
}

// Bytes in one DIB row, padded to a multiple of 4. For width 20 at 4 bits, 80 bits round up to 96,
// giving 12 bytes.
size_t RowBytes(size_t width, size_t bits) { return ((width * bits + 31) / 32) * 4; }

// Reads the 36 bytes from header size to colours used, skipping image size and the two
// resolutions. It checks the sizes, then takes palette, colour rows and mask in the order they
// follow each other. It fails when the colour rows do not fit inside bytes.
bool DecodeDib(std::string_view bytes, RgbaImage* out) {
    ByteReader in(bytes);
    uint32_t header_size, compression, colours_used;
    uint32_t raw_width, raw_height;
    uint16_t planes, bits;
    if (!in.ReadLE32(&header_size) || !in.ReadLE32(&raw_width) || !in.ReadLE32(&raw_height) ||
        !in.ReadLE16(&planes) || !in.ReadLE16(&bits) || !in.ReadLE32(&compression) ||
        !in.Skip(12) || !in.ReadLE32(&colours_used)) {
        return false;
    }
    const int32_t width = int32_t(raw_width);
    const int32_t full_height = int32_t(raw_height);
    if (header_size < 40 || width <= 0 || width > kMaxIconImageSide) return false;
    // The height counts the colour image and the mask; a negative one would be top-down, which
    // icons never are.
    if (full_height < 2 || full_height / 2 > kMaxIconImageSide) return false;
    // The stored height covers both the colour image and the mask, so 64 stands for a 32-row
    // image.
    const int height = full_height / 2;
    // 32-bit images with bit-field compression are accepted, but their masks are never read:
    // channels are always taken as blue, green, red, alpha.
    const bool bitfields32 = bits == 32 && compression == 3;
    if (compression != 0 && !bitfields32) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;

    size_t palette_offset = header_size;
    // After a 40-byte header the three 4-byte masks come before the colour data, so they are
    // stepped over. A longer header already contains them.
    if (bitfields32 && header_size == 40) palette_offset += 12;  // three colour masks
    std::vector<Rgba> palette;
    if (bits <= 8) {
        const uint32_t max_entries = 1u << bits;
        // A colours-used value of 0 means the full 2^bits entries, and a larger value is cut down
        // to that, so a 4-bit image reads at most 16 entries.
        const uint32_t entries =
            colours_used == 0 ? max_entries : std::min(colours_used, max_entries);
        ByteReader pal(bytes);
        if (!pal.Seek(palette_offset)) return false;
        for (uint32_t i = 0; i < entries; ++i) {
            uint32_t bgrx;
            if (!pal.ReadLE32(&bgrx)) return false;
            // Palette entries are stored blue, green, red, unused, and every palette colour is
            // made opaque.
            palette.push_back(Rgba{uint8_t(bgrx >> 16), uint8_t(bgrx >> 8), uint8_t(bgrx), 255});
        }
        palette_offset += size_t(entries) * 4;
    }

    const size_t colour_row = RowBytes(size_t(width), bits);
    const size_t mask_row = RowBytes(size_t(width), 1);
    const size_t colour_size = colour_row * size_t(height);
    const size_t colour_offset = palette_offset;
    // The offset is compared with the size before subtracting, so neither side can wrap.
    if (colour_offset > bytes.size() || bytes.size() - colour_offset < colour_size) return false;
    const auto* colour = reinterpret_cast<const uint8_t*>(bytes.data()) + colour_offset;
    // Some writers leave the mask out of 32-bit images; treat a missing mask as all opaque.
    const size_t mask_offset = colour_offset + colour_size;
    // After the check above, mask_offset is at most bytes.size(), so this subtraction stays
    // non-negative.
    const bool have_mask = bytes.size() - mask_offset >= mask_row * size_t(height);
    const auto* mask = reinterpret_cast<const uint8_t*>(bytes.data()) + mask_offset;

    RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(size_t(width) * size_t(height));
    bool any_alpha = false;
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = colour + size_t(row) * colour_row;
        // Rows are stored bottom row first, so source row 0 becomes image row height - 1.
        const int y = height - 1 - row;
        for (int x = 0; x < width; ++x) {
            Rgba p;
            switch (bits) {
                case 1:
                case 4:
                case 8: {
                    const size_t bit = size_t(x) * bits;
                    // Pixels are packed from the high bits of each byte. At 4 bits, x = 3 gives
                    // bit 12, byte 1, shift 0, which is the low nibble; x = 2 gives shift 4, the
                    // high nibble.
                    const int shift = int(8 - bits - bit % 8);
                    const uint32_t index = (src[bit / 8] >> shift) & ((1u << bits) - 1);
                    // An index past a short palette reads as opaque black instead of indexing
                    // outside the vector.
                    p = index < palette.size() ? palette[index] : Rgba{0, 0, 0, 255};
                    break;
                }
                case 24:
                    p = Rgba{src[x * 3 + 2], src[x * 3 + 1], src[x * 3], 255};
                    break;
                default:
                    p = Rgba{src[x * 4 + 2], src[x * 4 + 1], src[x * 4], src[x * 4 + 3]};
                    if (p.a != 0) any_alpha = true;
                    break;
            }
            image.at(x, y) = p;
        }
    }
    // The mask pass runs for images without an alpha channel and for 32-bit images whose alpha
    // bytes are all 0. A set bit makes the pixel fully transparent; a clear bit, or a missing
    // mask, makes it opaque.
    if (bits != 32 || !any_alpha) {
        for (int row = 0; row < height; ++row) {
            const int y = height - 1 - row;
            for (int x = 0; x < width; ++x) {
                const bool transparent =
                    have_mask &&
                    ((mask[size_t(row) * mask_row + size_t(x) / 8] >> (7 - x % 8)) & 1);
                image.at(x, y).a = transparent ? 0 : 255;
            }
        }
    }
    *out = std::move(image);
    return true;
}

// Order of preference: 32 x 32 first, then larger sizes from the nearest, then smaller ones
// from the nearest; deeper colour first within a size.
bool Preferred(const IcoEntry& a, const IcoEntry& b) {
    // Ranks compare as pairs. 32 x 32 is (0, 0). 48 x 48 is (1, 2304) and comes before 64 x 64 at
    // (1, 4096). 24 x 24 is (2, -576) and comes before 16 x 16 at (2, -256). A 32 x 16 image ranks
    // with the small ones.
    auto rank = [](const IcoEntry& e) {
        const long area = long(e.width) * e.height;
        if (e.width == kIconSide && e.height == kIconSide) return std::pair<int, long>(0, 0);
        if (e.width >= kIconSide && e.height >= kIconSide) return std::pair<int, long>(1, area);
        return std::pair<int, long>(2, -area);
    };
    const auto ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    // Equal ranks fall back to the higher bit count. The stable sort keeps directory order among
    // full ties.
    return a.bit_count > b.bit_count;
}

}  // namespace

bool LooksLikeIcoFile(std::string_view bytes) {
    if (bytes.size() < 6) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // Only the 6-byte header is checked: reserved 0, type 1 and a nonzero entry count.
    return DecodeLE16(p) == 0 && DecodeLE16(p + 2) == 1 && DecodeLE16(p + 4) > 0;
}

bool ReadIcoEntries(std::string_view bytes, std::vector<IcoEntry>* entries) {
    entries->clear();
    if (!LooksLikeIcoFile(bytes)) return false;
    ByteReader in(bytes);
    uint16_t reserved, type, count;
    if (!in.ReadLE16(&reserved) || !in.ReadLE16(&type) || !in.ReadLE16(&count)) return false;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t w, h, colours, skip;
        uint16_t planes, bits;
        uint32_t size, offset;
        if (!in.ReadU8(&w) || !in.ReadU8(&h) || !in.ReadU8(&colours) || !in.ReadU8(&skip) ||
            !in.ReadLE16(&planes) || !in.ReadLE16(&bits) || !in.ReadLE32(&size) ||
            !in.ReadLE32(&offset)) {
            // A directory cut short by the file's end keeps the entries read so far and still
            // returns true.
            break;
        }
        // Images that start at or past the end, or have size 0, are skipped. substr below trims
        // the size to what remains of the file.
        if (offset >= bytes.size() || size == 0) continue;
        IcoEntry e;
        // A width or height byte of 0 stands for 256.
        e.width = w == 0 ? 256 : w;
        e.height = h == 0 ? 256 : h;
        e.data = bytes.substr(offset, size);
        if (LooksLikePng(e.data)) {
            e.bit_count = PngBitCount(e.data);
        } else if (e.data.size() >= 16) {
            // Bytes 14 and 15 of a DIB information header hold its bit count, which is preferred
            // over the directory's value.
            e.bit_count = DecodeLE16(reinterpret_cast<const uint8_t*>(e.data.data()) + 14);
        } else {
            e.bit_count = bits;
        }
        entries->push_back(e);
    }
    return true;
}

bool DecodeIcoImage(std::string_view image_bytes, RgbaImage* out) {
    if (LooksLikePng(image_bytes)) return DecodePng(image_bytes, out);
    return DecodeDib(image_bytes, out);
}

std::optional<IconPicture> IcoFilePicture(std::string_view bytes) {
    std::vector<IcoEntry> entries;
    if (!ReadIcoEntries(bytes, &entries)) return std::nullopt;
    // The best candidates come first. An entry that fails to decode is passed over for the next
    // one.
    std::stable_sort(entries.begin(), entries.end(), Preferred);
    for (const IcoEntry& e : entries) {
        RgbaImage image;
        if (!DecodeIcoImage(e.data, &image)) continue;
        // An image that is already 32 x 32 is copied pixel by pixel; any other size is resampled.
        if (image.width == kIconSide && image.height == kIconSide) {
            IconPicture picture;
            std::copy(image.pixels.begin(), image.pixels.end(), picture.pixels.begin());
            return picture;
        }
        return ScaleToIconPicture(image);
    }
    // Nothing is returned when no entry decodes, including a directory without usable entries.
    return std::nullopt;
}

}  // namespace zenolt
