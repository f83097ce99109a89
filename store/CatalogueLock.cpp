#include "store/CatalogueLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zenolt {

CatalogueLock::~CatalogueLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the flock
}

Status CatalogueLock::Acquire(const std::string& data_dir, Mode mode,
                              std::chrono::milliseconds wait,
                              std::unique_ptr<CatalogueLock>* lock) {
    std::string path = data_dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        if (errno == ENOENT) return Status::NotFound("no data directory " + data_dir);
        if (mode == Mode::kShared && (errno == EACCES || errno == EROFS)) {
            // A read-only catalogue (a CD, a read-only share) has no writer to fear.
            lock->reset(new CatalogueLock(-1, mode));
            return Status::Ok();
        }
        return Status::IoError("cannot open the lock file " + path + ": " + std::strerror(errno));
    }
    int op = (mode == Mode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    auto deadline = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, op) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            int e = errno;
            ::close(fd);
            return Status::IoError("cannot lock " + path + ": " + std::strerror(e));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return Status::Busy("The catalogue is in use by another Zenolt command (" + data_dir +
                                "); try again when it has finished.");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    lock->reset(new CatalogueLock(fd, mode));
    return Status::Ok();
}

}  // namespace zenolt
