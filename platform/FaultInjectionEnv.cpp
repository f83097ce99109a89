/*
 * Wraps every file from the base Env in File, which calls Check before each write, truncate or
 * sync. Creation, renaming, directory creation and directory sync are checked the same way at the
 * Env level. Check holds the single fault plan under mu_, counts matching operations in seen_ and
 * decides whether the current one fails. A failing call returns before the base is touched. Reads,
 * sizes, writeback hints and the other Env calls pass straight through.
 */
#include "platform/FaultInjectionEnv.h"

namespace zenolt {

// Copies the base file's path and flags, and keeps a raw pointer to the env, which must outlive
// this file.
class FaultInjectionEnv::File final : public RandomRWFile {
public:
    File(FaultInjectionEnv* env, std::unique_ptr<RandomRWFile> base)
        : RandomRWFile(base->path(), base->writable(), base->regular()),
          env_(env),
          base_(std::move(base)) {}

    Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
        return base_->Read(offset, n, dst, got);
    }
    Status Write(uint64_t offset, std::string_view bytes) override {
        Status s = env_->Check(Op::kWrite, "cannot write", path());
        return s.ok() ? base_->Write(offset, bytes) : s;
    }
    Status Size(uint64_t* size) override { return base_->Size(size); }
    Status Truncate(uint64_t size) override {
        // Truncate counts as a kWrite operation, so a write plan can fire on it.
        Status s = env_->Check(Op::kWrite, "cannot truncate", path());
        return s.ok() ? base_->Truncate(size) : s;
    }
    Status Sync() override {
        Status s = env_->Check(Op::kSync, "cannot sync", path());
        return s.ok() ? base_->Sync() : s;
    }
    void StartWriteback(uint64_t offset, uint64_t n) override { base_->StartWriteback(offset, n); }

private:
    FaultInjectionEnv* env_;
    std::unique_ptr<RandomRWFile> base_;
};

// seen_ and fired_ are reset, so counting starts afresh from this call.
void FaultInjectionEnv::FailAt(Op op, int n, int err, std::string path_part, bool sticky) {
    std::lock_guard<std::mutex> hold(mu_);
    armed_ = true;
    op_ = op;
    n_ = n;
    err_ = err;
    path_part_ = std::move(path_part);
    sticky_ = sticky;
    seen_ = 0;
    fired_ = false;
}

void FaultInjectionEnv::Clear() {
    std::lock_guard<std::mutex> hold(mu_);
    // seen_ and fired_ are left as they were, so a test can still read them afterwards.
    armed_ = false;
}

int FaultInjectionEnv::seen() const {
    std::lock_guard<std::mutex> hold(mu_);
    return seen_;
}

bool FaultInjectionEnv::fired() const {
    std::lock_guard<std::mutex> hold(mu_);
    return fired_;
}

Status FaultInjectionEnv::Check(Op op, std::string_view what, const std::string& path) {
    std::lock_guard<std::mutex> hold(mu_);
    if (!armed_ || op != op_ || path.find(path_part_) == std::string::npos) return Status::Ok();
    ++seen_;
    // With n_ = 3, the first two matches pass and the third fails. Later matches pass unless
    // sticky_ is set, in which case every one of them fails too.
    if (seen_ < n_ || (seen_ > n_ && !sticky_)) return Status::Ok();
    fired_ = true;
    return ErrnoStatus(what, path, err_);
}

Status FaultInjectionEnv::NewRandomRWFile(const std::string& path, OpenMode mode,
                                          std::unique_ptr<RandomRWFile>* file) {
    // Only modes that may create a file are checked, and kReadWriteOrCreate only when the file is
    // missing, so opening an existing file never counts as a creation.
    if (mode == OpenMode::kCreateNew || mode == OpenMode::kCreateOrTruncate ||
        (mode == OpenMode::kReadWriteOrCreate && !base_.FileExists(path))) {
        Status s = Check(Op::kCreate, "cannot create", path);
        if (!s.ok()) return s;
    }
    std::unique_ptr<RandomRWFile> base;
    Status s = base_.NewRandomRWFile(path, mode, &base);
    if (!s.ok()) return s;
    *file = std::make_unique<File>(this, std::move(base));
    return Status::Ok();
}

Status FaultInjectionEnv::NewUniqueFile(const std::string& prefix,
                                        std::unique_ptr<RandomRWFile>* file) {
    // The prefix takes the place of the path, so path_part is matched against it.
    Status s = Check(Op::kCreate, "cannot create a temporary file beside", prefix);
    if (!s.ok()) return s;
    std::unique_ptr<RandomRWFile> base;
    s = base_.NewUniqueFile(prefix, &base);
    if (!s.ok()) return s;
    *file = std::make_unique<File>(this, std::move(base));
    return Status::Ok();
}

Status FaultInjectionEnv::RenameFile(const std::string& from, const std::string& to) {
    // Only to is matched against path_part, and only to appears as the error's path.
    Status s = Check(Op::kRename, "cannot rename " + from + " to", to);
    return s.ok() ? base_.RenameFile(from, to) : s;
}

Status FaultInjectionEnv::CreateDir(const std::string& path) {
    Status s = Check(Op::kCreate, "cannot create directory", path);
    return s.ok() ? base_.CreateDir(path) : s;
}

Status FaultInjectionEnv::SyncDir(const std::string& dir) {
    Status s = Check(Op::kSync, "cannot sync", dir);
    return s.ok() ? base_.SyncDir(dir) : s;
}

}  // namespace zenolt
