/*
 * Checks for the PNG signature and decodes PNG bytes to RGBA through libpng's simplified in-memory
 * API. Images of zero size or larger than kMaxIconImageSide on a side are refused before any pixel
 * buffer is allocated.
 */
#include "icons/PngImage.h"

#include <png.h>

namespace zenolt {

bool LooksLikePng(std::string_view bytes) {
    // Input shorter than 8 bytes gives a shorter substring and so never matches.
    return bytes.substr(0, 8) == std::string_view(kPngSignature, 8);
}

bool DecodePng(std::string_view bytes, RgbaImage* out) {
    if (!LooksLikePng(bytes)) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxIconImageSide ||
        image.height > kMaxIconImageSide) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    RgbaImage decoded;
    decoded.width = int(image.width);
    decoded.height = int(image.height);
    decoded.pixels.resize(size_t(image.width) * image.height);
    static_assert(sizeof(Rgba) == 4);
    // Row stride 0 lets libpng use width * 4 bytes a row, which matches the four-byte Rgba
    // asserted above; out is changed only on success.
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    *out = std::move(decoded);
    return true;
}

}  // namespace zenolt
