#pragma once
// Positioned, bounded reads over a file's bytes, shared by the archive readers and the icon
// readers. Readers ask for a block at an offset and get back how many bytes exist there; nothing
// is ever read past the end. The file-backed source (FileByteSource) and the in-memory one below
// serve the same readers, so tests and fuzz targets run the very code the disk scan runs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zenolt {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual uint64_t size() const = 0;

    // Copies up to n bytes starting at pos into dst and returns how many were copied: fewer
    // than n at the end of the source or when the medium fails to deliver.
    virtual size_t ReadAt(uint64_t pos, size_t n, uint8_t* dst) = 0;

    // Reads exactly n bytes at offset into *out; false when they are not all there (past the
    // end, or the medium failed or shrank). The size is checked before anything is allocated,
    // so a damaged length field costs no memory.
    bool ReadExact(uint64_t offset, size_t n, std::string* out) {
        if (offset > size() || size() - offset < n) return false;
        out->resize(n);
        auto* dst = reinterpret_cast<uint8_t*>(out->data());
        size_t done = 0;
        while (done < n) {
            const size_t got = ReadAt(offset + done, n - done, dst + done);
            if (got == 0) return false;
            done += got;
        }
        return true;
    }
};

// Bytes held in memory (tests, fuzzing, icons already loaded); the caller keeps them alive.
class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}

    uint64_t size() const override { return bytes_.size(); }

    size_t ReadAt(uint64_t pos, size_t n, uint8_t* dst) override {
        if (pos >= bytes_.size()) return 0;
        const size_t count = std::min<uint64_t>(n, bytes_.size() - pos);
        std::memcpy(dst, bytes_.data() + pos, count);
        return count;
    }

private:
    std::string_view bytes_;
};

}  // namespace zenolt
