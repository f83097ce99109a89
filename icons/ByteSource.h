#pragma once
// Random access to the bytes of a file being searched for icons. Programs can be large, so
// their readers fetch only the parts they need; every read is checked against the size.

#include <cstdint>
#include <string>
#include <string_view>

namespace zenolt::icon_bytes {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly n bytes at offset into *out; false when they are not all there.
    virtual bool ReadAt(uint64_t offset, size_t n, std::string* out) const = 0;
};

// Bytes held in memory (tests, fuzzing, icons already loaded).
class MemoryByteSource : public ByteSource {
  public:
    explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    bool ReadAt(uint64_t offset, size_t n, std::string* out) const override;

  private:
    std::string_view bytes_;
};

// A file opened for reading; size() is 0 and every read fails when it could not be opened.
class FileByteSource : public ByteSource {
  public:
    explicit FileByteSource(const std::string& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    bool is_open() const { return fd_ >= 0; }
    uint64_t size() const override { return size_; }
    bool ReadAt(uint64_t offset, size_t n, std::string* out) const override;

  private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace zenolt::icon_bytes

namespace zenolt {
using icon_bytes::ByteSource;
using icon_bytes::FileByteSource;
using icon_bytes::MemoryByteSource;
}  // namespace zenolt
