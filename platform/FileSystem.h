#pragma once
// Directory listing through directory handles. A handle is opened from a path once (the start
// of a walk) and every deeper directory relative to its parent, so depth is not limited by the
// length of a path and the process's current directory is never changed. Symbolic links are
// never followed.

#include <memory>
#include <string>
#include <vector>

#include "platform/ByteSource.h"
#include "platform/DirEntry.h"
#include "platform/Status.h"

namespace zenolt {

class FileSystem {
public:
    using Handle = int;

    virtual ~FileSystem() = default;

    // Opens the directory at path (absolute or relative to the current directory).
    virtual Status OpenDir(const std::string& path, Handle* handle) = 0;

    // Opens the subdirectory name of an open directory; a symbolic link is refused.
    virtual Status OpenSubdir(Handle parent, const std::string& name, Handle* handle) = 0;

    // Every entry but "." and "..", sorted by name: ASCII case-insensitive, then bytewise.
    virtual Status ListDir(Handle dir, std::vector<DirEntry>* entries) = 0;

    virtual void CloseDir(Handle handle) = 0;
    // The bytes of the regular file at path, read-only (an archive the disk scan lists); null
    // when it cannot be opened, is not a regular file or is a symbolic link.
    virtual std::unique_ptr<ByteSource> OpenFile(const std::string& path);
};

// The operating system's file system.
FileSystem& DefaultFileSystem();

// Sort order of listings: ASCII case-insensitive, ties broken bytewise.
bool DirNameLess(const std::string& a, const std::string& b);

// Wildcard match of a file name against a mask with * and ?, ignoring ASCII case. "*.*" matches
// every name, also names without a dot.
bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace zenolt
