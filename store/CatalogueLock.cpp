#include "store/CatalogueLock.h"

#include <cerrno>

namespace zenolt {

namespace {

std::string InDir(const std::string& dir, const char* name) {
    std::string path = dir;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

}  // namespace

CatalogueLock::~CatalogueLock() {
    // Before the file lock's destructor releases the lock.
    if (noted_) (void)env_.RemoveFile(note_path_);
}

void CatalogueLock::SetNote(const std::string& text) {
    if (mode_ != Mode::kExclusive || !file_lock_) return;
    std::unique_ptr<RandomRWFile> file;
    if (!env_.NewUniqueFile(note_path_, &file).ok()) return;
    const std::string temp = file->path();
    const bool written = file->Write(0, text + "\n").ok();
    file.reset();
    if (written && env_.RenameFile(temp, note_path_).ok()) {
        noted_ = true;
    } else {
        (void)env_.RemoveFile(temp);
    }
}

std::string CatalogueLock::ReadNote(const std::string& data_dir, Env& env) {
    std::unique_ptr<RandomRWFile> file;
    if (!env.NewRandomRWFile(InDir(data_dir, kNoteFileName), Env::OpenMode::kRead, &file).ok()) {
        return {};
    }
    char buffer[512];
    size_t got = 0;
    if (!file->Read(0, sizeof buffer, buffer, &got).ok()) return {};
    std::string note(buffer, got);
    note = note.substr(0, note.find('\n'));
    return note;
}

Status CatalogueLock::Acquire(const std::string& data_dir, Mode mode,
                              std::chrono::milliseconds wait, std::unique_ptr<CatalogueLock>* lock,
                              Env& env) {
    const std::string path = InDir(data_dir, kFileName);
    const std::string note_path = InDir(data_dir, kNoteFileName);
    std::unique_ptr<FileLock> file_lock;
    Status s = env.LockFile(
        path, mode == Mode::kExclusive ? Env::LockMode::kExclusive : Env::LockMode::kShared, wait,
        &file_lock);
    if (s.kind() == Status::Kind::kBusy) {
        std::string message =
            "The catalogue is in use by another Zenolt command (" + data_dir + ")";
        if (const std::string note = ReadNote(data_dir, env); !note.empty()) message += ": " + note;
        return Status::Busy(message + "; try again when it has finished.");
    }
    if (s.code() == ENOENT) return Status::NotFound("no data directory " + data_dir);
    if (s.code() != 0 && mode == Mode::kShared && (s.code() == EACCES || s.code() == EROFS)) {
        // A read-only catalogue (a CD, a read-only share) has no writer to fear.
        lock->reset(new CatalogueLock(nullptr, mode, env, note_path));
        return Status::Ok();
    }
    if (!s.ok()) return s;
    // A note left by a writer that died is stale now.
    if (mode == Mode::kExclusive) (void)env.RemoveFile(note_path);
    lock->reset(new CatalogueLock(std::move(file_lock), mode, env, note_path));
    return Status::Ok();
}

}  // namespace zenolt
