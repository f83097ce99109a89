#pragma once
// An Env that keeps every file in memory, for tests. It behaves as the POSIX Env does where the
// store can tell: the same open modes and error codes (ENOENT, EEXIST, EBADF), a file opened
// before a rename or removal keeps its bytes, locks conflict between holders in this process.
// Sync and SyncDir only check that the file or directory is there: nothing is ever lost.
// The root "/" and "." exist from the start; other directories are made with CreateDir.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/Env.h"

namespace zenolt {

class MemEnv : public Env {
public:
    MemEnv();
    ~MemEnv() override;

    Status NewRandomRWFile(const std::string& path, OpenMode mode,
                           std::unique_ptr<RandomRWFile>* file) override;
    Status NewUniqueFile(const std::string& prefix, std::unique_ptr<RandomRWFile>* file) override;
    bool FileExists(const std::string& path) override;
    Status RemoveFile(const std::string& path) override;
    Status RenameFile(const std::string& from, const std::string& to) override;
    Status CreateDir(const std::string& path) override;
    Status GetChildren(const std::string& dir, std::vector<std::string>* names) override;
    Status SyncDir(const std::string& dir) override;
    Status LockFile(const std::string& path, LockMode mode, std::chrono::milliseconds wait,
                    std::unique_ptr<FileLock>* lock) override;

    // The bytes of a file ("" when there is none), for tests that look inside.
    std::string Contents(const std::string& path);

private:
    struct Node;
    struct LockState {
        int shared = 0;
        bool exclusive = false;
    };
    class File;
    class Lock;

    bool DirExistsLocked(const std::string& dir) const;
    void Unlock(const std::string& path, LockMode mode);

    std::mutex mu_;
    std::condition_variable unlocked_;
    std::map<std::string, std::shared_ptr<Node>> files_;
    std::set<std::string> dirs_;
    std::map<std::string, LockState> locks_;
    uint64_t unique_ = 0;
};

}  // namespace zenolt
