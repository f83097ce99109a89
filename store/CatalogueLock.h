#pragma once
// The catalogue's lock: one file "zenolt.lock" in the data directory, taken through the file
// layer's LockFile (flock() on POSIX).
// Exclusive for a command that writes, shared for one that only reads. A lock that cannot be had
// is retried for up to the given wait, then fails with Busy and a message saying so. The lock
// is released by the destructor (and by the kernel when the process dies).

#include <chrono>
#include <memory>
#include <string>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zenolt {

class CatalogueLock {
public:
    enum class Mode { kShared, kExclusive };
    static constexpr std::chrono::milliseconds kDefaultWait{5000};
    static constexpr const char* kFileName = "zenolt.lock";

    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    // data_dir must exist; the lock file is created when missing.
    static Status Acquire(const std::string& data_dir, Mode mode, std::chrono::milliseconds wait,
                          std::unique_ptr<CatalogueLock>* lock, Env& env = Env::Default());

    Mode mode() const { return mode_; }

private:
    CatalogueLock(std::unique_ptr<FileLock> file_lock, Mode mode)
        : file_lock_(std::move(file_lock)), mode_(mode) {}
    std::unique_ptr<FileLock> file_lock_;  // none for a read-only catalogue
    Mode mode_;
};

}  // namespace zenolt
