// Icon files of any kind as the icon list reads them, and the 16-colour writer round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "icons/Ico16Writer.h"
#include "icons/IcoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto picture = zenolt::IcoFilePicture(bytes)) {
        (void)zenolt::IcoFilePicture(zenolt::WriteIco16(*picture));
    }
    return 0;
}
