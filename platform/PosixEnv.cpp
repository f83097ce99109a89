// The operating system's Env: POSIX calls, with the short transfers and EINTR retried.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Env.h"
#include "platform/PosixIo.h"

namespace zenolt {

// Builds "what path: reason", with the space only when both parts are given, and keeps err as the
// Status code; ErrnoStatus("cannot read", "/a", err) gives "cannot read /a: " followed by
// strerror's text.
Status ErrnoStatus(std::string_view what, std::string_view path, int err) {
    std::string message(what);
    if (!message.empty() && !path.empty()) message += ' ';
    message += path;
    message += ": ";
    message += std::strerror(err);
    return Status::IoError(std::move(message), err);
}

// Returns everything before the last slash: "a/b" gives "a", "/a" gives "/", "a" gives "." and
// "a/b/" gives "a/b".
std::string DirName(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

namespace {

class PosixFile final : public RandomRWFile {
public:
    PosixFile(std::string path, int fd, bool writable, bool regular)
        : RandomRWFile(std::move(path), writable, regular), fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    // Repeats pread until n bytes arrive or the end of file, so *got is below n only at the end;
    // pread leaves the descriptor's own offset untouched.
    Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
        size_t done = 0;
        while (done < n) {
            ssize_t r = RetryOnEintr(
                [&] { return ::pread(fd_, dst + done, n - done, off_t(offset + done)); });
            if (r < 0) return ErrnoStatus("cannot read", path(), errno);
            if (r == 0) break;
            done += size_t(r);
        }
        *got = done;
        return Status::Ok();
    }

    // pwrite may write fewer bytes than asked, so the loop sends the rest from the advanced
    // offset.
    Status Write(uint64_t offset, std::string_view bytes) override {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t r = RetryOnEintr([&] {
                return ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                off_t(offset + done));
            });
            if (r < 0) return ErrnoStatus("cannot write", path(), errno);
            done += size_t(r);
        }
        return Status::Ok();
    }

    Status Size(uint64_t* size) override {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return ErrnoStatus("cannot stat", path(), errno);
        *size = uint64_t(st.st_size);
        return Status::Ok();
    }

    Status Truncate(uint64_t size) override {
        if (RetryOnEintr([&] { return ::ftruncate(fd_, off_t(size)); }) != 0) {
            return ErrnoStatus("cannot truncate", path(), errno);
        }
        return Status::Ok();
    }

    Status Sync() override {
        if (RetryOnEintr([&] { return ::fsync(fd_); }) != 0) {
            return ErrnoStatus("cannot sync", path(), errno);
        }
        return Status::Ok();
    }

    // On Linux this only starts writing the range back, without waiting, and ignores failure; only
    // Sync waits. Elsewhere it does nothing.
    void StartWriteback(uint64_t offset, uint64_t n) override {
#ifdef __linux__
        (void)::sync_file_range(fd_, off64_t(offset), off64_t(n), SYNC_FILE_RANGE_WRITE);
#else
        (void)offset;
        (void)n;
#endif
    }

private:
    int fd_;
};

class PosixLock final : public FileLock {
public:
    explicit PosixLock(int fd) : fd_(fd) {}
    ~PosixLock() override { ::close(fd_); }  // closing releases the flock

private:
    int fd_;
};

// These are the errors for which LockFile retries the open read-only, as on a read-only medium or
// for a lock file without write permission; flock needs no write access.
bool Refused(int err) { return err == EACCES || err == EROFS || err == EPERM; }

std::unique_ptr<RandomRWFile> Wrap(const std::string& path, int fd, bool writable) {
    struct stat st;
    // A descriptor that fstat cannot describe is treated as regular.
    bool regular = ::fstat(fd, &st) != 0 || S_ISREG(st.st_mode);
    return std::make_unique<PosixFile>(path, fd, writable, regular);
}

class PosixEnv final : public Env {
public:
    Status NewRandomRWFile(const std::string& path, OpenMode mode,
                           std::unique_ptr<RandomRWFile>* file) override {
        // O_CLOEXEC keeps the descriptor from leaking into programs this process starts.
        int flags = O_CLOEXEC;
        const char* what = "cannot open";
        switch (mode) {
            case OpenMode::kRead:
                flags |= O_RDONLY;
                break;
            case OpenMode::kReadWrite:
                flags |= O_RDWR;
                break;
            case OpenMode::kCreateNew:
                // O_EXCL makes the open fail when the path already exists.
                flags |= O_RDWR | O_CREAT | O_EXCL;
                what = "cannot create";
                break;
            case OpenMode::kCreateOrTruncate:
                flags |= O_RDWR | O_CREAT | O_TRUNC;
                what = "cannot create";
                break;
            case OpenMode::kReadWriteOrCreate:
                flags |= O_RDWR | O_CREAT;
                break;
        }
        // The mode 0644 applies only when the file is created, and the umask narrows it further.
        int fd = RetryOnEintr([&] { return ::open(path.c_str(), flags, 0644); });
        if (fd < 0) return ErrnoStatus(what, path, errno);
        *file = Wrap(path, fd, mode != OpenMode::kRead);
        return Status::Ok();
    }

    Status NewUniqueFile(const std::string& prefix, std::unique_ptr<RandomRWFile>* file) override {
        std::string path = prefix + ".XXXXXX";
        // mkstemp replaces the six X's in place with a unique name and creates the file
        // exclusively with mode 0600, which the fchmod below widens to 0644; path then holds the
        // real name, which the file object keeps.
        int fd = ::mkstemp(path.data());
        if (fd < 0) return ErrnoStatus("cannot create a temporary file beside", prefix, errno);
        ::fchmod(fd, 0644);
        *file = Wrap(path, fd, true);
        return Status::Ok();
    }

    bool FileExists(const std::string& path) override {
        struct stat st;
        // stat follows links, so a dangling link, or a path that stat may not reach, counts as
        // absent.
        return ::stat(path.c_str(), &st) == 0;
    }

    Status RemoveFile(const std::string& path) override {
        if (::unlink(path.c_str()) != 0) return ErrnoStatus("cannot remove", path, errno);
        return Status::Ok();
    }

    Status RenameFile(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0) {
            return ErrnoStatus("cannot rename " + from + " to", to, errno);
        }
        return Status::Ok();
    }

    Status CreateDir(const std::string& path) override {
        // An existing entry of that name counts as success, whatever its kind.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
            return ErrnoStatus("cannot create directory", path, errno);
        }
        return Status::Ok();
    }

    Status GetChildren(const std::string& dir, std::vector<std::string>* names) override {
        names->clear();
        DIR* d = ::opendir(dir.c_str());
        if (d == nullptr) return ErrnoStatus("cannot list directory", dir, errno);
        while (const dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            // Skips "." and ".."; the other names come in readdir's order, unsorted.
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            names->emplace_back(n);
        }
        ::closedir(d);
        return Status::Ok();
    }

    Status SyncDir(const std::string& dir) override {
        std::unique_ptr<RandomRWFile> d;
        // The directory is opened read-only and fsynced so that entries just created or renamed in
        // it are recorded on disk; the descriptor closes when d goes out of scope.
        Status s = NewRandomRWFile(dir, OpenMode::kRead, &d);
        if (s.ok()) s = d->Sync();
        return s;
    }

    Status LockFile(const std::string& path, LockMode mode, std::chrono::milliseconds wait,
                    std::unique_ptr<FileLock>* lock) override {
        int fd =
            RetryOnEintr([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); });
        if (fd < 0 && Refused(errno)) {
            fd = RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); });
        }
        if (fd < 0) return ErrnoStatus("cannot open the lock file", path, errno);
        // With LOCK_NB each try returns at once, and the loop below does the waiting.
        int op = (mode == LockMode::kExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
        auto deadline = std::chrono::steady_clock::now() + wait;
        // Tries about every 20 ms until it succeeds or the deadline passes. A wait of zero gives
        // one try; with 50 ms the tries fall near 0, 20, 40 and 60 ms before Busy.
        while (RetryOnEintr([&] { return ::flock(fd, op); }) != 0) {
            // Only contention is retried. Any other error ends the call at once, and both failure
            // paths close the descriptor.
            if (errno != EWOULDBLOCK) {
                Status s = ErrnoStatus("cannot lock", path, errno);
                ::close(fd);
                return s;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd);
                return Status::Busy(path + " is locked by another process");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        *lock = std::make_unique<PosixLock>(fd);
        return Status::Ok();
    }
};

}  // namespace

Env& Env::Default() {
    // One instance, built on the first call; C++ makes that first construction thread-safe.
    static PosixEnv env;
    return env;
}

}  // namespace zenolt
