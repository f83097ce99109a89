// PE and NE programs: every icon found is assembled and shown.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "icons/IcoFile.h"
#include "icons/IconExtractor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zenolt::MemoryByteSource src(std::string_view(reinterpret_cast<const char*>(data), size));
    zenolt::ForEachIcon(src, [](const zenolt::ResourceIcon& icon) {
        (void)zenolt::IcoFilePicture(icon.icon_file);
        return true;
    });
    return 0;
}
