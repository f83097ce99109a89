/*
 * Plays a metafile through libwmf's gd back end into a true-colour gd image, copies its pixels
 * into an ARGB QImage, then frees what libwmf allocated. Limits on input length and output size
 * are checked before any image is made. Any failing step leaves a null image.
 */
#include "labels/WmfPicture.h"

#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <cstdlib>
#include <vector>

namespace zenolt::labels {

namespace {
constexpr size_t kMaxWmfBytes = 16u << 20;
constexpr unsigned kMaxSide = 4096;  // a damaged size field cannot ask for a huge image

// libwmf hands the image it drew to the caller and exports nothing to free it with; its parts
// are plain allocations (the struct, the row table, one contiguous pixel block).
void FreeGdImage(void* image) {
    auto* im = static_cast<gdImage*>(image);
    if (!im) return;
    // The pixels are either one block under _tpixels or one allocation per row under tpixels.
    if (im->_tpixels) {
        std::free(im->_tpixels);
    } else if (im->tpixels) {
        for (int y = 0; y < im->sy; ++y) std::free(im->tpixels[y]);
    }
    std::free(im->tpixels);
    std::free(im->polyInts);
    std::free(im->style);
    if (im->clip) {
        std::free(im->clip->list);
        std::free(im->clip);
    }
    std::free(im);
}
}  // namespace

QImage RenderWmf(const std::string& bytes) {
    // Shorter than the 18-byte metafile header, or above the 16 MiB cap, is refused outright.
    if (bytes.size() < 18 || bytes.size() > kMaxWmfBytes) return {};
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    const unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI* api = nullptr;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        // The api may exist even when creation failed, so it is still destroyed.
        if (api) wmf_api_destroy(api);
        return {};
    }
    // A mutable copy for wmf_mem_open, which keeps reading from it through play.
    std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
    QImage image;
    wmfD_Rect bbox{};
    unsigned int width = 0, height = 0;
    // The size comes from the scanned bounding box at 96×96 dpi; zero sides or sides above 4096
    // stop here, before any image is allocated.
    if (wmf_mem_open(api, buffer.data(), long(buffer.size())) == wmf_E_None &&
        wmf_scan(api, 0, &bbox) == wmf_E_None &&
        wmf_display_size(api, &width, &height, 96, 96) == wmf_E_None && width > 0 && height > 0 &&
        width <= kMaxSide && height <= kMaxSide) {
        wmf_gd_t* gd = WMF_GD_GetData(api);
        gd->type = wmf_gd_image;
        gd->width = width;
        gd->height = height;
        gd->bbox = bbox;
        if (wmf_play(api, 0, &bbox) == wmf_E_None && gd->gd_image) {
            const int* pixels = wmf_gd_image_pixels(gd->gd_image);
            if (pixels) {
                image = QImage(int(width), int(height), QImage::Format_ARGB32);
                for (unsigned y = 0; y < height; ++y) {
                    auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
                    for (unsigned x = 0; x < width; ++x) {
                        // gd true colour: 7-bit alpha, 0 opaque and 127 clear.
                        const unsigned p = unsigned(pixels[y * width + x]);
                        // Alpha 0 becomes 255 and 127 becomes 0; e.g. 64 gives 255 − 64×255/127 =
                        // 255 − 128 = 127.
                        const int alpha = 255 - int(((p >> 24) & 0x7F) * 255 / 127);
                        line[x] = qRgba(int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF),
                                        alpha);
                    }
                }
            }
        }
        // Freed whether or not play succeeded, and the pointer is cleared so nothing left in gd
        // refers to freed memory.
        FreeGdImage(gd->gd_image);
        gd->gd_image = nullptr;
    }
    wmf_api_destroy(api);
    return image;
}

}  // namespace zenolt::labels
