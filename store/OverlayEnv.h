#pragma once
// An Env that reads through to another and keeps every change in memory: created, written,
// renamed and removed files live here, the base is never written. A reader whose catalogue
// needs a repair it cannot write (a full disk, a read-only medium or permission) opens the
// catalogue as a writer through it: the repair runs as it would on the medium and the reader
// sees its result, while the medium stays as it was.
//
// A file of the base is copied only block by block as it is written (a repaired header, a
// rebuilt index, a packed table), so reading a large table costs no copy of it. The base's
// files must not change while the overlay is in use (the caller holds the catalogue's lock).
// Sync and SyncDir do nothing; locks are granted at once (the caller holds the base's lock).

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/Env.h"

namespace zenolt {

class OverlayEnv : public Env {
public:
    explicit OverlayEnv(Env& base) : base_(base) {}
    ~OverlayEnv() override;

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

private:
    struct Content;
    class File;

    // The content at a path, the base's file wrapped when the overlay has none; nullptr with
    // ENOENT (or the base's error) when there is no such file.
    Status Find(const std::string& key, std::shared_ptr<Content>* content);

    Env& base_;
    std::mutex mu_;
    // Paths the overlay decided: a content, or nullptr for a name removed here.
    std::map<std::string, std::shared_ptr<Content>> names_;
    uint64_t unique_ = 0;
};

}  // namespace zenolt
