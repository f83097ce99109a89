#pragma once
// The file layer under the store: files read and written at offsets, creation, renaming,
// removal, directory sync and the catalogue's file lock, behind one interface with three
// implementations: the operating system's (Env::Default()), an in-memory one for tests
// (MemEnv.h) and a wrapper that fails a chosen operation on purpose (FaultInjectionEnv.h).
//
// Ownership: an Env must outlive every file and lock it handed out and every table, memo or
// index opened through it. Env::Default() lives as long as the program. Files and locks are
// owned by the caller (unique_ptr); destroying a file closes it without syncing, destroying a
// lock releases it.
//
// Thread-safety: an Env may be used from several threads at once (the index's insert worker
// writes pages while the table appends). One file object is used by one thread at a time.
//
// Durability: Write() hands bytes to the system and returns; they may be lost in a crash until
// a Sync() of that file returns ok. Sync() puts the file's bytes and size on the medium.
// A new name (a created, renamed or removed file) is durable only after SyncDir() of its
// directory. RenameFile() replaces its target atomically: after a crash a reader finds the old
// or the new file, never a mixture. After a failed Write some of its bytes may be in the file;
// after a failed Sync nothing is known of what reached the medium, so the store keeps its
// repair marker and rebuilds on the next open.
//
// Errors: Status::IoError with the operation, the path and the system's error text, in one
// form for every implementation ("cannot write /d/Files.dbf: No space left on device"); its
// code() is the errno value, so callers can tell a missing file (ENOENT) or a refused write
// (EACCES, EROFS, EPERM) from other failures.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"

namespace zenolt {

// The one way an errno value becomes a Status: "what path: error text", IoError, code() = err.
// Either of what and path may be empty.
Status ErrnoStatus(std::string_view what, std::string_view path, int err);

// The directory part of a path, the one SyncDir wants after a name in it changed: "a/b" -> "a",
// "/b" -> "/", "b" -> ".".
std::string DirName(const std::string& path);

// A file read and written at offsets. Calls are not buffered: each one reaches the system, so
// callers hand over whole records, pages or blocks, never single bytes.
class RandomRWFile {
public:
    virtual ~RandomRWFile() = default;
    RandomRWFile(const RandomRWFile&) = delete;
    RandomRWFile& operator=(const RandomRWFile&) = delete;

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    bool regular() const { return regular_; }  // false for a directory or device opened by name

    // Reads up to n bytes at offset into dst; *got is less than n only at the end of the file.
    virtual Status Read(uint64_t offset, size_t n, char* dst, size_t* got) = 0;
    // Writes all of bytes at offset (growing the file when it passes the end), or fails.
    virtual Status Write(uint64_t offset, std::string_view bytes) = 0;
    virtual Status Size(uint64_t* size) = 0;
    virtual Status Truncate(uint64_t size) = 0;
    virtual Status Sync() = 0;
    // A hint: starts writing a range to the medium without waiting, so a later Sync has less to
    // do. Never fails (a refusal leaves the work to Sync).
    virtual void StartWriteback(uint64_t offset, uint64_t n) = 0;

protected:
    RandomRWFile(std::string path, bool writable, bool regular)
        : path_(std::move(path)), writable_(writable), regular_(regular) {}

private:
    std::string path_;
    bool writable_;
    bool regular_;
};

// A lock held on a file; released by the destructor (and by the system when the process dies).
class FileLock {
public:
    virtual ~FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

protected:
    FileLock() = default;
};

class Env {
public:
    enum class OpenMode {
        kRead,               // an existing file, read only
        kReadWrite,          // an existing file
        kCreateNew,          // a new file, read-write; IoError (EEXIST) when the name is taken
        kCreateOrTruncate,   // a new or emptied file, read-write
        kReadWriteOrCreate,  // an existing file, or a new empty one, read-write
    };
    enum class LockMode { kShared, kExclusive };

    virtual ~Env() = default;

    // The operating system's file system.
    static Env& Default();

    // Opens or creates a file. A missing file or directory gives IoError with code() ENOENT.
    virtual Status NewRandomRWFile(const std::string& path, OpenMode mode,
                                   std::unique_ptr<RandomRWFile>* file) = 0;
    // Creates a new read-write file named prefix + "." + six characters that make it unique.
    virtual Status NewUniqueFile(const std::string& prefix,
                                 std::unique_ptr<RandomRWFile>* file) = 0;

    virtual bool FileExists(const std::string& path) = 0;  // a file or a directory
    // IoError with code() ENOENT when there is no such file.
    virtual Status RemoveFile(const std::string& path) = 0;
    // Moves from over to (replacing it atomically when it exists).
    virtual Status RenameFile(const std::string& from, const std::string& to) = 0;
    virtual Status CreateDir(const std::string& path) = 0;  // an existing directory is fine
    // The names in a directory ("." and ".." left out), in no particular order.
    virtual Status GetChildren(const std::string& dir, std::vector<std::string>* names) = 0;
    // Makes the names in the directory durable (see above).
    virtual Status SyncDir(const std::string& dir) = 0;

    // Takes a lock on the file at path (created when missing; opened read-only when creating
    // or writing it is refused). Another holder's conflicting lock is waited for, up to wait,
    // then Busy. A lock file that cannot be opened gives IoError with the errno as code().
    virtual Status LockFile(const std::string& path, LockMode mode, std::chrono::milliseconds wait,
                            std::unique_ptr<FileLock>* lock) = 0;
};

}  // namespace zenolt
