/*
 * Reads a regular file by position for the ByteSource interface. Open checks the descriptor once
 * and records the file's size, and ReadAt clips every request to that size. Small reads are served
 * from a 64 KiB window that is refilled at the requested position, while larger requests bypass it
 * through ReadDirect. The window and its position are state shared across calls and carry no
 * locking.
 */
#include "platform/FileByteSource.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/PosixIo.h"

namespace zenolt {

std::unique_ptr<FileByteSource> FileByteSource::Open(const std::string& path, Links links) {
    // O_NONBLOCK: a FIFO named like an archive or a program must not stall the caller in open().
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    if (links == Links::kRefuse) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return nullptr;
    struct stat st;
    // The size is taken at open time, so a file that grows later is read only up to this size.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FileByteSource>(new FileByteSource(fd, uint64_t(st.st_size)));
}

FileByteSource::~FileByteSource() { ::close(fd_); }

size_t FileByteSource::ReadDirect(uint64_t pos, size_t n, uint8_t* dst) {
    size_t done = 0;
    while (done < n) {
        const ssize_t got =
            RetryOnEintr([&] { return ::pread(fd_, dst + done, n - done, off_t(pos + done)); });
        // Zero means end of file and a negative value means an error other than EINTR; either way
        // the count gathered so far is returned.
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

size_t FileByteSource::ReadAt(uint64_t pos, size_t n, uint8_t* dst) {
    if (pos >= size_ || n == 0) return 0;
    if (n > size_ - pos) n = size_t(size_ - pos);
    // Example: with kWindow at 65536, a 40000-byte read goes straight into the caller's buffer
    // instead of through the window.
    if (n > kWindow / 2) return ReadDirect(pos, n, dst);
    const bool inside = pos >= window_pos_ && pos + n <= window_pos_ + window_.size();
    if (!inside) {
        // The window grows to full size first so ReadDirect can fill it, then shrinks to what was
        // actually read, which is less near the end of the file or after an error.
        window_.resize(kWindow);
        window_.resize(ReadDirect(pos, kWindow, window_.data()));
        window_pos_ = pos;
        // With a short window only the bytes read are copied, so the return can fall below the
        // clipped n.
        if (n > window_.size()) n = window_.size();
    }
    std::memcpy(dst, window_.data() + (pos - window_pos_), n);
    return n;
}

}  // namespace zenolt
