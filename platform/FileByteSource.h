#pragma once
// A ByteSource over a regular file opened for reading only. Reads go through a window buffer,
// so the many small header reads of a directory walk cost few system calls.

#include <memory>
#include <string>
#include <vector>

#include "platform/ByteSource.h"

namespace zenolt {

class FileByteSource : public ByteSource {
public:
    // Whether a symbolic link named by the path is opened. The disk scan never follows links;
    // a path the user names (an icon file, say) may well be one.
    enum class Links { kRefuse, kFollow };

    // Opens path read-only. Empty when it cannot be opened, is not a regular file (a directory,
    // a FIFO, which never blocks the open, a device) or is a symbolic link and links are refused.
    static std::unique_ptr<FileByteSource> Open(const std::string& path,
                                                Links links = Links::kRefuse);

    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    uint64_t size() const override { return size_; }
    size_t ReadAt(uint64_t pos, size_t n, uint8_t* dst) override;

private:
    static constexpr size_t kWindow = 64 * 1024;

    FileByteSource(int fd, uint64_t size) : fd_(fd), size_(size) {}

    // pread until n bytes, the end of the file or an error; returns the bytes read.
    size_t ReadDirect(uint64_t pos, size_t n, uint8_t* dst);

    int fd_;
    uint64_t size_;
    std::vector<uint8_t> window_;
    uint64_t window_pos_ = 0;
};

}  // namespace zenolt
