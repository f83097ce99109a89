// The small parsers of outside text on the scan's path: title file bytes, wildcard masks,
// settings integers, mountinfo lines and udev escapes. None may crash, read out of bounds or
// return text that is not UTF-8 where UTF-8 is promised.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/Settings.h"
#include "catalog/DiskTitle.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (bool cut : {false, true}) {
        const std::string title = zenolt::TitleFromBytes(bytes, cut);
        if (!zenolt::IsValidUtf8(title)) std::abort();
        if (zenolt::CountUtf8Chars(title) > zenolt::kMaxTitleChars) std::abort();
    }
    const size_t half = size / 2;
    const std::string name(bytes.substr(0, half)), mask(bytes.substr(half, 64));
    zenolt::MatchesMask(name, mask);
    int value = 0;
    zenolt::ParseSettingInteger(std::string(bytes.substr(0, 16)), &value);
    zenolt::FindMountPoint(std::string(bytes), 8, 1);
    zenolt::DecodeUdevEscapes(std::string(bytes));
    zenolt::Drive drive;
    zenolt::ParseDriveOption(std::string(bytes), &drive);
    return 0;
}
