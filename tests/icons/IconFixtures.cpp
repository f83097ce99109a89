/*
 * Builds icon files and 16-bit NE executables in memory for the icon tests. MakeImage renders an
 * ImageRecipe's paint function into one image: a PNG through libpng, or a bitmap with a 40-byte
 * header, a palette for up to 8 bits, bottom-up colour rows and a 1-bit mask set where alpha is
 * below 128. MakeIcoFileFromImages lays out a 6-byte directory, one 16-byte entry per image and
 * then the images in order. MakeIco16 and MakeIcoFile feed recipes through that path. MakeNeFile
 * packs ready-made images into icon and group-icon resources behind an MZ stub.
 */
#include "IconFixtures.h"

#include <png.h>

#include <map>
#include <stdexcept>

#include "icons/Ico16Writer.h"
#include "platform/Coding.h"

namespace zenolt::fixtures {

namespace {

// 1 bit gives black and white and 4 bits the standard 16. 8 bits adds a 6 x 6 x 6 cube in steps of
// 51, then a grey ramp 8, 18, 28 and so on until there are 256 entries.
std::vector<Rgba> PaletteFor(int bits) {
    std::vector<Rgba> p;
    if (bits == 1) return {{0, 0, 0, 255}, {255, 255, 255, 255}};
    for (const Rgba& c : Standard16Palette()) p.push_back(c);
    if (bits == 4) return p;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 255});
    for (int i = 0; p.size() < 256; ++i)
        p.push_back({uint8_t(8 + i * 10), uint8_t(8 + i * 10), uint8_t(8 + i * 10), 255});
    return p;
}

// The distance is squared RGB, ignoring alpha. On a tie the lower index is kept, because only a
// strictly smaller distance replaces the best.
int Nearest(const std::vector<Rgba>& palette, Rgba c) {
    int best = 0;
    long best_d = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        const long dr = long(c.r) - palette[i].r, dg = long(c.g) - palette[i].g,
                   db = long(c.b) - palette[i].b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = int(i);
        }
    }
    return best;
}

std::string MakePng(const ImageRecipe& recipe) {
    std::vector<Rgba> pixels(size_t(recipe.width * recipe.height));
    for (int y = 0; y < recipe.height; ++y)
        for (int x = 0; x < recipe.width; ++x)
            pixels[size_t(y * recipe.width + x)] = recipe.paint(x, y);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(recipe.width);
    image.height = png_uint_32(recipe.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // The first call, with no buffer, only reports the size needed. The second call writes, and
    // size then holds the bytes actually written.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("png size");
    }
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
        throw std::runtime_error("png write");
    }
    out.resize(size);
    return out;
}

}  // namespace

Rgba Palette16(int index) { return Standard16Palette()[size_t(index)]; }
Paint Solid(Rgba colour) {
    return [colour](int, int) { return colour; };
}

std::string MakeImage(const ImageRecipe& recipe) {
    if (recipe.png) return MakePng(recipe);
    const int w = recipe.width, h = recipe.height, bits = recipe.bits;
    const std::vector<Rgba> palette = bits <= 8 ? PaletteFor(bits) : std::vector<Rgba>{};
    // Rows are padded to 4 bytes: 32 pixels at 4 bits take 16 bytes, 48 pixels at 24 bits take
    // 144, and a 32-pixel mask row takes 4.
    const size_t colour_row = size_t((w * bits + 31) / 32 * 4);
    const size_t mask_row = size_t((w + 31) / 32 * 4);
    std::string out;
    PutLE32(&out, 40);
    PutLE32(&out, uint32_t(w));
    // The height counts colour and mask rows together, as icon images do.
    PutLE32(&out, uint32_t(2 * h));
    PutLE16(&out, 1);
    PutLE16(&out, uint16_t(bits));
    PutLE32(&out, 0);
    PutLE32(&out, uint32_t((colour_row + mask_row) * size_t(h)));
    // The resolutions, colours used and important colours are all zero.
    for (int i = 0; i < 3; ++i) PutLE32(&out, 0);
    PutLE32(&out, 0);
    for (const Rgba& c : palette) {
        out += char(c.b);
        out += char(c.g);
        out += char(c.r);
        out += char(0);
    }
    std::string colour(colour_row * size_t(h), '\0'), mask(mask_row * size_t(h), '\0');
    for (int row = 0; row < h; ++row) {
        // The first stored row is the bottom of the picture.
        const int y = h - 1 - row;
        for (int x = 0; x < w; ++x) {
            const Rgba c = recipe.paint(x, y);
            uint8_t* line = reinterpret_cast<uint8_t*>(colour.data()) + size_t(row) * colour_row;
            if (bits <= 8) {
                const int index = Nearest(palette, c);
                const size_t bit = size_t(x * bits);
                // Pixels pack from the high bits. At 4 bits, x = 0 shifts by 4 and x = 1 by 0; at
                // 1 bit, x = 3 shifts by 8 - 1 - 3 = 4.
                line[bit / 8] |= uint8_t(index << (8 - bits - int(bit % 8)));
            } else if (bits == 24) {
                line[x * 3] = c.b;
                line[x * 3 + 1] = c.g;
                line[x * 3 + 2] = c.r;
            } else {
                line[x * 4] = c.b;
                line[x * 4 + 1] = c.g;
                line[x * 4 + 2] = c.r;
                line[x * 4 + 3] = c.a;
            }
            // The mask packs its leftmost pixel into the high bit.
            if (c.a < 128) mask[size_t(row) * mask_row + size_t(x / 8)] |= char(0x80 >> (x % 8));
        }
    }
    return out + colour + mask;
}

std::string MakeIcoFileFromImages(const std::vector<std::string>& images,
                                  const std::vector<ImageRecipe>& recipes) {
    std::string out;
    PutLE16(&out, 0);
    PutLE16(&out, 1);
    PutLE16(&out, uint16_t(images.size()));
    // The first image starts right after the header and all entries, and each later offset adds
    // the previous image's length.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        // recipes must have at least as many elements as images, since each entry takes its size
        // and depth from them.
        const ImageRecipe& s = recipes[i];
        // Sizes of 256 or more are written as 0, which the icon format reads as 256.
        out += char(s.width >= 256 ? 0 : s.width);
        out += char(s.height >= 256 ? 0 : s.height);
        out += char(s.bits == 4 ? 16 : s.bits == 1 ? 2 : 0);
        out += char(0);
        PutLE16(&out, 1);
        // PNG entries declare 32 bits whatever the recipe says.
        PutLE16(&out, uint16_t(s.png ? 32 : s.bits));
        PutLE32(&out, uint32_t(images[i].size()));
        PutLE32(&out, offset);
        offset += uint32_t(images[i].size());
    }
    for (const std::string& image : images) out += image;
    return out;
}

std::string MakeIcoFile(const std::vector<ImageRecipe>& images) {
    std::vector<std::string> bytes;
    for (const ImageRecipe& s : images) bytes.push_back(MakeImage(s));
    return MakeIcoFileFromImages(bytes, images);
}

std::string MakeIco16(const std::vector<uint8_t>& index, const std::vector<bool>& transparent) {
    ImageRecipe recipe;
    // The lambda holds index and transparent by reference. Both need 32 * 32 entries, and the
    // lambda is called only within MakeIcoFile below.
    recipe.paint = [&](int x, int y) {
        Rgba c = Palette16(index[size_t(y * 32 + x)]);
        c.a = transparent[size_t(y * 32 + x)] ? 0 : 255;
        return c;
    };
    return MakeIcoFile({recipe});
}

std::string MakeNeFile(const std::vector<NeGroup>& groups, bool with_other_resource) {
    // Resource offsets and lengths are stored shifted right by 4, in 16-byte units.
    constexpr int kShift = 4;
    constexpr uint16_t kTableOffset = 0x40;  // from the NE header, right after it

    struct Res {
        uint16_t id;  // with the top bit, or a name offset patched later
        std::string name;
        std::string data;
    };
    std::vector<Res> icons, group_res, other;
    uint16_t next_icon = 1;
    for (const NeGroup& g : groups) {
        std::string dir;
        PutLE16(&dir, 0);
        PutLE16(&dir, 1);
        PutLE16(&dir, uint16_t(g.images.size()));
        for (const std::string& image : g.images) {
            const uint8_t* h = reinterpret_cast<const uint8_t*>(image.data());
            // A PNG image is recognised by the second byte of its signature, 'P', and its size is
            // taken as 32.
            const bool png = image.size() > 4 && image[1] == 'P';
            // Otherwise the width is read from offset 4 of the bitmap header and written as the
            // entry's height as well.
            const int w = png ? 32 : int(DecodeLE32(h + 4));
            dir += char(w);
            dir += char(w);
            dir += char(0);
            dir += char(0);
            PutLE16(&dir, 1);
            PutLE16(&dir, png ? 32 : DecodeLE16(h + 14));
            PutLE32(&dir, uint32_t(image.size()));
            // A group entry ends in the icon's 2-byte resource id, numbered from 1 across all
            // groups, instead of a file offset.
            PutLE16(&dir, next_icon);
            // The top bit marks a numeric id rather than a name offset.
            icons.push_back({uint16_t(0x8000 | next_icon), "", image});
            ++next_icon;
        }
        group_res.push_back({uint16_t(0x8000 | g.id), g.name, dir});
    }
    if (with_other_resource) other.push_back({0x8001, "", "some data"});

    // Table: shift, types (8 bytes + 12 a resource), terminator, then the names.
    std::vector<std::pair<uint16_t, std::vector<Res>*>> types = {
        {0x8003, &icons}, {0x800E, &group_res}, {0x800A, &other}};
    // The table needs 2 bytes for the shift count and 2 for the zero type that ends it; types with
    // empty lists are left out.
    size_t table_size = 2 + 2;
    for (auto& [type, list] : types)
        if (!list->empty()) table_size += 8 + 12 * list->size();
    std::string names;
    for (Res& r : group_res) {
        if (r.name.empty()) continue;
        // A name's id is its offset from the table start, so every type's size must be counted
        // before names are placed.
        r.id = uint16_t(table_size + names.size());
        names += char(r.name.size());
        names += r.name;
    }
    // A zero length byte ends the names.
    names += char(0);
    table_size += names.size();

    std::string file(0x40, '\0');
    file[0] = 'M';
    file[1] = 'Z';
    // Offset 0x3C holds where the NE header starts, right after this 64-byte stub.
    EncodeLE32(reinterpret_cast<uint8_t*>(file.data()) + 0x3C, 0x40);
    std::string ne(0x40, '\0');
    ne[0] = 'N';
    ne[1] = 'E';
    EncodeLE16(reinterpret_cast<uint8_t*>(ne.data()) + 0x24, kTableOffset);
    // 0x24 gives the resource table's offset within the NE header, and 0x26 the offset just past
    // the table and its names.
    EncodeLE16(reinterpret_cast<uint8_t*>(ne.data()) + 0x26, uint16_t(kTableOffset + table_size));
    file += ne;

    // Data starts at the next 16-byte boundary after the table. For example, 0x80 bytes of headers
    // plus a 50-byte table end at 0xB2, so data starts at 0xC0.
    size_t data_at = (file.size() + table_size + 15) / 16 * 16;
    std::string table, data;
    PutLE16(&table, kShift);
    for (auto& [type, list] : types) {
        if (list->empty()) continue;
        PutLE16(&table, type);
        PutLE16(&table, uint16_t(list->size()));
        PutLE32(&table, 0);
        for (const Res& r : *list) {
            // Each resource is padded to 16 bytes, so its shifted offset and length are exact.
            const size_t length = (r.data.size() + 15) / 16 * 16;
            PutLE16(&table, uint16_t((data_at + data.size()) >> kShift));
            PutLE16(&table, uint16_t(length >> kShift));
            PutLE16(&table, 0x0030);
            PutLE16(&table, r.id);
            PutLE32(&table, 0);
            data += r.data;
            data.resize(data.size() + (length - r.data.size()), '\0');
        }
    }
    PutLE16(&table, 0);
    table += names;
    file += table;
    // The file is padded with zeros up to the offset where the data was placed.
    file.resize(data_at, '\0');
    return file + data;
}

}  // namespace zenolt::fixtures
