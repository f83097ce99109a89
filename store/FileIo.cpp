/*
 * Wraps Env and RandomRWFile for exact reads and for small file changes that must survive a crash:
 * each write or removal is followed by a sync of the file and then of its directory.
 */
#include "store/FileIo.h"

#include <cerrno>

namespace zenolt::fileio {

Status ReadAt(RandomRWFile& file, uint64_t offset, size_t n, std::string* out) {
    out->resize(n);
    size_t got = 0;
    Status s = file.Read(offset, n, out->data(), &got);
    if (!s.ok()) return s;
    // A short read becomes Corruption naming length and offset, so a caller can treat success as n
    // valid bytes in out.
    if (got < n) {
        return Status::Corruption(file.path() + ": file ends early (wanted " + std::to_string(n) +
                                  " bytes at offset " + std::to_string(offset) + ")");
    }
    return Status::Ok();
}

Status SyncPath(Env& env, const std::string& path) {
    std::unique_ptr<RandomRWFile> file;
    Status s = env.NewRandomRWFile(path, Env::OpenMode::kRead, &file);
    if (s.ok()) s = file->Sync();
    return s;
}

Status SyncParentDir(Env& env, const std::string& path) { return env.SyncDir(DirName(path)); }

Status WriteFileSynced(Env& env, const std::string& path, std::string_view bytes) {
    std::unique_ptr<RandomRWFile> file;
    Status s = env.NewRandomRWFile(path, Env::OpenMode::kCreateOrTruncate, &file);
    if (s.ok()) s = file->Write(0, bytes);
    if (s.ok()) s = file->Sync();
    file.reset();
    if (s.ok()) s = SyncParentDir(env, path);
    return s;
}

Status RemoveSynced(Env& env, const std::string& path) {
    Status s = env.RemoveFile(path);
    // A file that is already missing counts as removed, and the directory sync is skipped.
    if (!s.ok()) return s.code() == ENOENT ? Status::Ok() : s;
    return SyncParentDir(env, path);
}

}  // namespace zenolt::fileio
