#pragma once
// An Env that passes every call to another one and fails a chosen operation on purpose: the
// nth write, sync, rename or file creation (counted from the FailAt call, on paths containing a
// given part) fails with a chosen errno, as a full disk (ENOSPC), a failing medium (EIO) or a
// refused permission (EACCES) would. The failed call changes nothing; with sticky, every later
// operation of that kind fails too (a disk that stays full). Errors read as the POSIX Env's.
//
//   operation  counts
//   kWrite     RandomRWFile::Write and Truncate
//   kSync      RandomRWFile::Sync and SyncDir
//   kRename    RenameFile
//   kCreate    allocating a file: NewRandomRWFile with a creating mode, NewUniqueFile, CreateDir

#include <mutex>
#include <string>

#include "platform/Env.h"

namespace zenolt {

class FaultInjectionEnv : public Env {
public:
    enum class Op { kWrite, kSync, kRename, kCreate };

    explicit FaultInjectionEnv(Env& base) : base_(base) {}

    // n is 1-based. Replaces an earlier plan.
    void FailAt(Op op, int n, int err, std::string path_part = "", bool sticky = false);
    void Clear();  // no more faults
    // Operations of the planned kind on matching paths since FailAt, and whether one failed.
    int seen() const;
    bool fired() const;

    Status NewRandomRWFile(const std::string& path, OpenMode mode,
                           std::unique_ptr<RandomRWFile>* file) override;
    Status NewUniqueFile(const std::string& prefix, std::unique_ptr<RandomRWFile>* file) override;
    bool FileExists(const std::string& path) override { return base_.FileExists(path); }
    Status RemoveFile(const std::string& path) override { return base_.RemoveFile(path); }
    Status RenameFile(const std::string& from, const std::string& to) override;
    Status CreateDir(const std::string& path) override;
    Status GetChildren(const std::string& dir, std::vector<std::string>* names) override {
        return base_.GetChildren(dir, names);
    }
    Status SyncDir(const std::string& dir) override;
    Status LockFile(const std::string& path, LockMode mode, std::chrono::milliseconds wait,
                    std::unique_ptr<FileLock>* lock) override {
        return base_.LockFile(path, mode, wait, lock);
    }

    // The error of the operation when it is to fail now, else ok.
    Status Check(Op op, std::string_view what, const std::string& path);

private:
    class File;

    Env& base_;
    mutable std::mutex mu_;
    bool armed_ = false;
    Op op_ = Op::kWrite;
    int n_ = 0;
    int err_ = 0;
    std::string path_part_;
    bool sticky_ = false;
    int seen_ = 0;
    bool fired_ = false;
};

}  // namespace zenolt
