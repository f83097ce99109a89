#pragma once
// The catalogue's lock: one file "zenolt.lock" in the data directory, taken through the file
// layer's LockFile (flock() on POSIX).
// Exclusive for a command that writes, shared for one that only reads. A lock that cannot be had
// is retried for up to the given wait, then fails with Busy and a message saying so. The lock
// is released by the destructor (and by the kernel when the process dies).
//
// The writer may leave a note beside the lock, "zenolt.holder" (one line of UTF-8 text: who
// holds the catalogue and what it does), so a command that finds the catalogue busy can say what
// it waits for. The note is replaced whole (written aside and renamed), removed by its writer
// before the lock is released, and a left-over note of a writer that died is removed by the next
// writer when it takes the lock: a note exists only while its writer holds the lock.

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
    static constexpr const char* kNoteFileName = "zenolt.holder";

    ~CatalogueLock();
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    // data_dir must exist; the lock file is created when missing.
    static Status Acquire(const std::string& data_dir, Mode mode, std::chrono::milliseconds wait,
                          std::unique_ptr<CatalogueLock>* lock, Env& env = Env::Default());

    Mode mode() const { return mode_; }

    // Replaces the note (an exclusive lock only; a note that cannot be written is left out:
    // it only informs).
    void SetNote(const std::string& text);
    // The note of data_dir's holder; empty when there is none.
    static std::string ReadNote(const std::string& data_dir, Env& env = Env::Default());

private:
    CatalogueLock(std::unique_ptr<FileLock> file_lock, Mode mode, Env& env, std::string note_path)
        : file_lock_(std::move(file_lock)), mode_(mode), env_(env), note_path_(note_path) {}
    std::unique_ptr<FileLock> file_lock_;  // none for a read-only catalogue
    Mode mode_;
    Env& env_;
    std::string note_path_;
    bool noted_ = false;
};

}  // namespace zenolt
