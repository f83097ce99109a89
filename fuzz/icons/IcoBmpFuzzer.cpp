// The icon-to-bitmap converter over any working icon file: it succeeds with 630 bytes or fails
// with one of its two messages.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "icons/IcoBmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zenolt::TIcoBmp converter;
    if (size > 0) converter.SetTransparentColorMap(data[0]);
    std::string bmp;
    const bool ok = converter.ConvertIconBytes(
        std::string_view(reinterpret_cast<const char*>(data), size), &bmp);
    if (ok && bmp.size() != 630) std::abort();
    if (!ok && converter.LastError() != "Could not convert Icon to Bitmap") std::abort();
    return 0;
}
