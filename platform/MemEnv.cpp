/*
 * Simulates a file system in memory: a map from cleaned paths to shared byte nodes, a set of
 * directory paths and per-path lock counts, all guarded by one mutex. Open files hold the node,
 * not the path, so renaming or removing an entry leaves their bytes reachable. Every read, write
 * and size call takes the environment's mutex. Locks are handed out as objects whose destructor
 * calls Unlock, which wakes waiters through the condition variable. Files and locks keep a raw
 * pointer to the environment, so it must outlive them.
 */
#include "platform/MemEnv.h"

#include <cerrno>
#include <cstring>

namespace zenolt {

namespace {

// Strips trailing slashes but never the root: "a/b//" becomes "a/b", and "/" stays "/".
std::string Clean(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

// Holds the bytes of one file, shared by its map entry and every handle opened on it.
struct MemEnv::Node {
    std::string data;
};

class MemEnv::File final : public RandomRWFile {
public:
    File(MemEnv* env, std::string path, std::shared_ptr<Node> node, bool writable)
        : RandomRWFile(std::move(path), writable, true), env_(env), node_(std::move(node)) {}

    Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
        std::lock_guard<std::mutex> hold(env_->mu_);
        const std::string& d = node_->data;
        // Reading at or past the end returns zero bytes with success, as a short read.
        size_t take = offset >= d.size() ? 0 : std::min<uint64_t>(n, d.size() - offset);
        if (take > 0) std::memcpy(dst, d.data() + offset, take);
        *got = take;
        return Status::Ok();
    }

    Status Write(uint64_t offset, std::string_view bytes) override {
        if (!writable()) return ErrnoStatus("cannot write", path(), EBADF);
        std::lock_guard<std::mutex> hold(env_->mu_);
        std::string& d = node_->data;
        // Writing past the end fills the gap with zeros. Example: 3 bytes at offset 10 of a 4-byte
        // file leave size 13, with bytes 4-9 zero.
        if (d.size() < offset + bytes.size()) d.resize(offset + bytes.size(), '\0');
        d.replace(offset, bytes.size(), bytes);
        return Status::Ok();
    }

    Status Size(uint64_t* size) override {
        std::lock_guard<std::mutex> hold(env_->mu_);
        *size = node_->data.size();
        return Status::Ok();
    }

    Status Truncate(uint64_t size) override {
        if (!writable()) return ErrnoStatus("cannot truncate", path(), EINVAL);
        std::lock_guard<std::mutex> hold(env_->mu_);
        // Growing pads with zeros; shrinking drops the tail.
        node_->data.resize(size, '\0');
        return Status::Ok();
    }

    // There is nothing to flush, because the bytes already live in the node.
    Status Sync() override { return Status::Ok(); }
    void StartWriteback(uint64_t, uint64_t) override {}

private:
    MemEnv* env_;
    std::shared_ptr<Node> node_;
};

class MemEnv::Lock final : public FileLock {
public:
    Lock(MemEnv* env, std::string path, LockMode mode)
        : env_(env), path_(std::move(path)), mode_(mode) {}
    // Releases through the environment, so env_ must still exist when the lock is destroyed.
    ~Lock() override { env_->Unlock(path_, mode_); }

private:
    MemEnv* env_;
    std::string path_;
    LockMode mode_;
};

// The root and the current directory exist from the start, so files can be created in them without
// CreateDir.
MemEnv::MemEnv() : dirs_{"/", "."} {}
MemEnv::~MemEnv() = default;

bool MemEnv::DirExistsLocked(const std::string& dir) const { return dirs_.count(dir) > 0; }

Status MemEnv::NewRandomRWFile(const std::string& name, OpenMode mode,
                               std::unique_ptr<RandomRWFile>* file) {
    std::string path = Clean(name);
    std::lock_guard<std::mutex> hold(mu_);
    bool create = mode == OpenMode::kCreateNew || mode == OpenMode::kCreateOrTruncate ||
                  mode == OpenMode::kReadWriteOrCreate;
    // kReadWriteOrCreate reports failures as "cannot open" because it also opens an existing file.
    const char* what =
        create && mode != OpenMode::kReadWriteOrCreate ? "cannot create" : "cannot open";
    auto it = files_.find(path);
    if (it == files_.end()) {
        // A directory opened in any mode but kRead fails with EISDIR. Opened for reading, it gets
        // a fresh node that is never stored in the map.
        if (DirExistsLocked(path)) {
            if (mode != OpenMode::kRead) return ErrnoStatus(what, path, EISDIR);
            // A directory opened for reading (to sync it) reads nothing.
            *file = std::make_unique<File>(this, path, std::make_shared<Node>(), false);
            return Status::Ok();
        }
        // Creating a file needs the parent directory to exist, because directories are never made
        // implicitly.
        if (!create || !DirExistsLocked(DirName(path))) return ErrnoStatus(what, path, ENOENT);
        it = files_.emplace(path, std::make_shared<Node>()).first;
    } else if (mode == OpenMode::kCreateNew) {
        return ErrnoStatus(what, path, EEXIST);
    } else if (mode == OpenMode::kCreateOrTruncate) {
        // This clears the shared node, so handles already open on the file see it empty too.
        it->second->data.clear();
    }
    *file = std::make_unique<File>(this, path, it->second, mode != OpenMode::kRead);
    return Status::Ok();
}

Status MemEnv::NewUniqueFile(const std::string& prefix, std::unique_ptr<RandomRWFile>* file) {
    for (;;) {
        std::string path;
        {
            std::lock_guard<std::mutex> hold(mu_);
            // The counter only grows, so each name is tried once. Example: counter 7 with prefix
            // "t" gives "t.000007".
            std::string n = std::to_string(++unique_);
            path = prefix + "." + std::string(n.size() < 6 ? 6 - n.size() : 0, '0') + n;
            // The name is checked under the lock but opened after the lock is released. A file
            // created in between shows up as EEXIST, and the loop tries the next number.
            if (files_.count(path)) continue;
        }
        Status s = NewRandomRWFile(path, OpenMode::kCreateNew, file);
        // Only EEXIST leads to a retry; any other error is reported against the prefix.
        if (s.ok() || s.code() != EEXIST) {
            if (!s.ok())
                return ErrnoStatus("cannot create a temporary file beside", prefix, s.code());
            return s;
        }
    }
}

bool MemEnv::FileExists(const std::string& name) {
    std::string path = Clean(name);
    std::lock_guard<std::mutex> hold(mu_);
    return files_.count(path) > 0 || DirExistsLocked(path);
}

Status MemEnv::RemoveFile(const std::string& name) {
    std::string path = Clean(name);
    std::lock_guard<std::mutex> hold(mu_);
    if (files_.erase(path) == 0) {
        return ErrnoStatus("cannot remove", path, DirExistsLocked(path) ? EISDIR : ENOENT);
    }
    return Status::Ok();
}

Status MemEnv::RenameFile(const std::string& from_name, const std::string& to_name) {
    std::string from = Clean(from_name);
    std::string to = Clean(to_name);
    std::lock_guard<std::mutex> hold(mu_);
    auto it = files_.find(from);
    int err = 0;
    // The error is ENOENT when the source is missing or the target's parent directory does not
    // exist, and EISDIR when the target is a directory.
    if (it == files_.end() || !DirExistsLocked(DirName(to)))
        err = ENOENT;
    else if (DirExistsLocked(to))
        err = EISDIR;
    if (err != 0) return ErrnoStatus("cannot rename " + from + " to", to, err);
    std::shared_ptr<Node> node = it->second;
    files_.erase(it);
    // An existing file at the target is replaced, while handles open on either path keep their own
    // node.
    files_[to] = std::move(node);
    return Status::Ok();
}

Status MemEnv::CreateDir(const std::string& name) {
    std::string path = Clean(name);
    std::lock_guard<std::mutex> hold(mu_);
    if (DirExistsLocked(path)) return Status::Ok();
    // Not recursive: a missing parent gives ENOENT, and a file already at the path gives EEXIST.
    int err = files_.count(path) ? EEXIST : !DirExistsLocked(DirName(path)) ? ENOENT : 0;
    if (err != 0) return ErrnoStatus("cannot create directory", path, err);
    dirs_.insert(path);
    return Status::Ok();
}

Status MemEnv::GetChildren(const std::string& name, std::vector<std::string>* names) {
    std::string dir = Clean(name);
    names->clear();
    std::lock_guard<std::mutex> hold(mu_);
    if (!DirExistsLocked(dir)) return ErrnoStatus("cannot list directory", dir, ENOENT);
    auto child = [&](const std::string& path) {
        // Only direct children are listed, files first in map order and then directories.
        if (path != dir && DirName(path) == dir) names->push_back(path.substr(path.rfind('/') + 1));
    };
    for (const auto& [path, node] : files_) child(path);
    for (const std::string& path : dirs_) child(path);
    return Status::Ok();
}

Status MemEnv::SyncDir(const std::string& name) {
    std::string dir = Clean(name);
    std::lock_guard<std::mutex> hold(mu_);
    if (!DirExistsLocked(dir)) return ErrnoStatus("cannot open", dir, ENOENT);
    return Status::Ok();
}

Status MemEnv::LockFile(const std::string& name, LockMode mode, std::chrono::milliseconds wait,
                        std::unique_ptr<FileLock>* lock) {
    std::string path = Clean(name);
    std::unique_lock<std::mutex> hold(mu_);
    // A missing lock file is created empty, provided its directory exists.
    if (!files_.count(path)) {
        if (!DirExistsLocked(DirName(path))) {
            return ErrnoStatus("cannot open the lock file", path, ENOENT);
        }
        files_.emplace(path, std::make_shared<Node>());
    }
    LockState& state = locks_[path];
    auto free = [&] {
        // Shared holders block only exclusive requests. An exclusive holder blocks every request,
        // including a second one from the same thread.
        return !state.exclusive && (mode == LockMode::kShared || state.shared == 0);
    };
    // Waits at most wait for the predicate to hold; the predicate form re-checks after spurious
    // wakeups.
    if (!unlocked_.wait_for(hold, wait, free)) {
        return Status::Busy(path + " is locked by another process");
    }
    if (mode == LockMode::kExclusive) {
        state.exclusive = true;
    } else {
        ++state.shared;
    }
    *lock = std::make_unique<Lock>(this, path, mode);
    return Status::Ok();
}

void MemEnv::Unlock(const std::string& path, LockMode mode) {
    {
        std::lock_guard<std::mutex> hold(mu_);
        LockState& state = locks_[path];
        if (mode == LockMode::kExclusive) {
            state.exclusive = false;
        } else {
            --state.shared;
        }
    }
    // Waiters are notified after the mutex is released, so a woken waiter can take it at once.
    unlocked_.notify_all();
}

std::string MemEnv::Contents(const std::string& path) {
    std::lock_guard<std::mutex> hold(mu_);
    auto it = files_.find(Clean(path));
    // The bytes are copied while the lock is held.
    return it == files_.end() ? std::string() : it->second->data;
}

}  // namespace zenolt
