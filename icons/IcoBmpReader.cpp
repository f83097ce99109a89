#include "icons/IcoBmpReader.h"

#include <cstring>

#include "platform/Coding.h"

namespace zenolt {

namespace {

// A read of n bytes at the cursor: true with all n, false (nothing copied) on a short read.
bool ReadExact(ByteReader* in, uint8_t* dst, size_t n) {
    std::string_view got;
    if (!in->ReadBytes(n, &got)) {
        in->Seek(in->position() + in->remaining());  // a short read leaves the file at its end
        return false;
    }
    std::memcpy(dst, got.data(), n);
    return true;
}

}  // namespace

bool ReadIconFile16(std::string_view icon_file, IconImage16* image, std::string* message) {
    ByteReader in(icon_file);
    bool failed = false;
    auto fail = [&](const char* text) {
        *message = text;
        failed = true;
    };
    message->clear();

    uint8_t dir_header[kIconDirHeaderSize];
    if (!ReadExact(&in, dir_header, sizeof dir_header)) {
        return false;  // no message of its own
    }
    const uint16_t count = DecodeLE16(dir_header + 4);

    uint8_t entry[kIconDirEntrySize];
    bool have_entry = false;
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t next[kIconDirEntrySize];
        if (!ReadExact(&in, next, sizeof next)) {
            fail(kMsgIconHeader);
            break;  // every later entry would come up short as well
        }
        std::memcpy(entry, next, sizeof entry);
        have_entry = true;
        if (entry[0] == 32 && entry[1] == 32 && entry[2] == 16) break;
    }
    if (!have_entry) {
        // An empty directory names no image to read.
        fail(kMsgIconHeader);
        return false;
    }

    const uint32_t offset = DecodeLE32(entry + 12);
    if (!in.Seek(offset) || !ReadExact(&in, image->info_header.data(), kBitmapInfoHeaderSize)) {
        fail(kMsgIconHeader);
    }
    if (failed) return false;

    const uint8_t* h = image->info_header.data();
    const int32_t width = int32_t(DecodeLE32(h + 4));
    const int32_t height = int32_t(DecodeLE32(h + 8));
    const uint16_t bit_count = DecodeLE16(h + 14);
    if (width != 32 || height != 64 || bit_count != 4) {
        fail(kMsgGeneralConversion);
        return false;
    }
    if (!ReadExact(&in, image->palette.data(), kPalette16Size)) {
        fail(kMsgBitmapFile);
    } else if (!ReadExact(&in, image->colour.data(), kColourImage16Size)) {
        fail(kMsgBitmapFile);
    } else if (!ReadExact(&in, image->mask.data(), kMask32Size)) {
        fail(kMsgIconFile);
    }
    return !failed;
}

}  // namespace zenolt
