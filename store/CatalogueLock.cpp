/*
 * Takes the catalogue's lock by building the lock file's path under the data directory and asking
 * the file layer for a shared or exclusive lock within the given wait. The file layer's failures
 * come back as Busy, NotFound or its own status; *lock is set only when Ok is returned.
 */
#include "store/CatalogueLock.h"

#include <cerrno>

namespace zenolt {

CatalogueLock::~CatalogueLock() = default;  // the file lock's destructor releases it

Status CatalogueLock::Acquire(const std::string& data_dir, Mode mode,
                              std::chrono::milliseconds wait, std::unique_ptr<CatalogueLock>* lock,
                              Env& env) {
    std::string path = data_dir;
    // The slash is added only when missing, so "data" and "data/" both give "data/zenolt.lock"; an
    // empty data_dir leaves the bare file name.
    if (!path.empty() && path.back() != '/') path += '/';
    path += kFileName;
    std::unique_ptr<FileLock> file_lock;
    Status s = env.LockFile(
        path, mode == Mode::kExclusive ? Env::LockMode::kExclusive : Env::LockMode::kShared, wait,
        &file_lock);
    if (s.kind() == Status::Kind::kBusy) {
        return Status::Busy("The catalogue is in use by another Zenolt command (" + data_dir +
                            "); try again when it has finished.");
    }
    if (s.code() == ENOENT) return Status::NotFound("no data directory " + data_dir);
    // This lets only a shared request through on EACCES or EROFS, with a lock that holds no file
    // lock; an exclusive request failing the same way returns the status below.
    if (s.code() != 0 && mode == Mode::kShared && (s.code() == EACCES || s.code() == EROFS)) {
        // A read-only catalogue (a CD, a read-only share) has no writer to fear.
        lock->reset(new CatalogueLock(nullptr, mode));
        return Status::Ok();
    }
    if (!s.ok()) return s;
    lock->reset(new CatalogueLock(std::move(file_lock), mode));
    return Status::Ok();
}

}  // namespace zenolt
