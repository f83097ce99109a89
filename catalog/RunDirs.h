#pragma once
// The directory walker: walks a tree from a start directory without recursion, reporting every
// directory it enters (OnProcessDir, before its files) and every file in it that matches a mask
// (OnFoundFile), depth first, each subtree complete before its next sibling.
//
// Paths are the real ones, "/"-separated; directory paths end in "/". Entries come in the order
// of the listing (sorted by name, ASCII case-insensitive). Hidden, system and volume entries are
// skipped; a directory is entered only when its attributes are exactly directory or directory +
// read-only; symbolic links are reported as files and never entered. A directory that cannot be
// opened or listed is reported with no files and no subdirectories, and the walk goes on.
// The process's current directory is never touched; at most a few dozen handles are open at
// once whatever the depth. An exception thrown by an event handler ends the walk and reaches
// the caller.

#include <functional>
#include <string>
#include <vector>

#include "catalog/BigStack.h"
#include "platform/DirEntry.h"
#include "platform/FileSystem.h"

namespace zenolt {

using TFoundFileEvent = std::function<void(const std::string& path, const DirEntry& entry)>;
using TFoundDirEvent = std::function<void(const std::string& dir)>;

class TRunDirs {
public:
    explicit TRunDirs(FileSystem& file_system = DefaultFileSystem());
    virtual ~TRunDirs();
    TRunDirs(const TRunDirs&) = delete;
    TRunDirs& operator=(const TRunDirs&) = delete;

    TFoundFileEvent OnFoundFile;
    TFoundDirEvent OnProcessDir;

    // The directory being processed (after a walk: the last one), with a trailing "/".
    const std::string& CurDir() const { return cur_dir_; }

    // Walks the tree below start; mask is a file-name pattern with * and ? ("*.*", "*.ico").
    void Run(const std::string& mask, const std::string& start);

    // The walk's first failure to open or list a directory other than a refused permission (or
    // a directory gone meanwhile), and that directory; Ok when there was none. Such directories
    // are skipped like refused ones; the caller decides whether the walk failed.
    const Status& ReadError() const { return read_error_; }
    const std::string& ReadErrorDir() const { return read_error_dir_; }

    // Most directory handles held open at once by a walk.
    static constexpr size_t kMaxOpenHandles = 32;

protected:
    virtual void FoundFile(const std::string& path, const DirEntry& entry);
    // Reports CurDir, then its matching files among entries.
    virtual void ProcessDir(const std::vector<DirEntry>& entries);

private:
    FileSystem::Handle HandleAt(size_t index);
    void LimitOpenHandles();
    void CloseAll();
    bool Check(const Status& status, const std::string& dir);  // notes a read error

    FileSystem& fs_;
    std::string cur_dir_;
    std::string mask_;
    std::string start_;
    Status read_error_;
    std::string read_error_dir_;
    TBigStack pending_;
};

}  // namespace zenolt
