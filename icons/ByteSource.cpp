#include "icons/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zenolt::icon_bytes {

bool MemoryByteSource::ReadAt(uint64_t offset, size_t n, std::string* out) const {
    if (offset > bytes_.size() || bytes_.size() - offset < n)
        return false;
    out->assign(bytes_.substr(size_t(offset), n));
    return true;
}

FileByteSource::FileByteSource(const std::string& path) {
    // Non-blocking, so that a FIFO found by the walker cannot hang the open; regular files read
    // as usual.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0)
        return;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    size_ = uint64_t(st.st_size);
}

FileByteSource::~FileByteSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileByteSource::ReadAt(uint64_t offset, size_t n, std::string* out) const {
    if (fd_ < 0 || offset > size_ || size_ - offset < n)
        return false;
    out->resize(n);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd_, out->data() + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;  // an I/O error, or the file shrank under us
        done += size_t(got);
    }
    return true;
}

}  // namespace zenolt::icon_bytes
