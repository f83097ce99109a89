#include "store/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zenolt::fileio {

Status Errno(const std::string& what, const std::string& path) {
    return Status::IoError(what + " " + path + ": " + std::strerror(errno));
}

Status ReadAt(int fd, const std::string& path, uint64_t offset, size_t n, std::string* out) {
    out->resize(n);
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, out->data() + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return Errno("cannot read", path);
        }
        if (r == 0) {
            return Status::Corruption(path + ": file ends early (wanted " + std::to_string(n) +
                                      " bytes at offset " + std::to_string(offset) + ")");
        }
        done += size_t(r);
    }
    return Status::Ok();
}

Status WriteAt(int fd, const std::string& path, uint64_t offset, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t r = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return Errno("cannot write", path);
        }
        done += size_t(r);
    }
    return Status::Ok();
}

void StartWriteback(int fd, uint64_t offset, uint64_t n) {
#ifdef __linux__
    // A hint: a failure only leaves the work to the final sync.
    (void)::sync_file_range(fd, off64_t(offset), off64_t(n), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)n;
#endif
}

Status FileSize(int fd, const std::string& path, uint64_t* size) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return Errno("cannot stat", path);
    *size = uint64_t(st.st_size);
    return Status::Ok();
}

Status Sync(int fd, const std::string& path) {
    if (::fsync(fd) != 0) return Errno("cannot sync", path);
    return Status::Ok();
}

Status SyncPath(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Errno("cannot open", path);
    Status s = Sync(fd, path);
    ::close(fd);
    return s;
}

std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Status SyncParentDir(const std::string& path) { return SyncPath(DirName(path)); }

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

Status WriteFileSynced(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Errno("cannot create", path);
    Status s = WriteAt(fd, path, 0, bytes);
    if (s.ok()) s = Sync(fd, path);
    ::close(fd);
    if (s.ok()) s = SyncParentDir(path);
    return s;
}

Status RemoveSynced(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        if (errno == ENOENT) return Status::Ok();
        return Errno("cannot remove", path);
    }
    return SyncParentDir(path);
}

}  // namespace zenolt::fileio
