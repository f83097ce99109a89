#pragma once
// FileSystem on POSIX directory handles: openat, fdopendir, fstatat(AT_SYMLINK_NOFOLLOW).
// DOS attributes come from the medium on vfat (FAT_IOCTL_GET_ATTRIBUTES) and NTFS
// ("system.ntfs_attrib"); elsewhere: directory 16, hidden 2 for names starting with ".",
// read-only 1 when no write bit is set, archive 32 for regular files and links, system 4 for
// sockets, devices and pipes.

#include "platform/FileSystem.h"

namespace zenolt {

class PosixFileSystem : public FileSystem {
public:
    Status OpenDir(const std::string& path, Handle* handle) override;
    Status OpenSubdir(Handle parent, const std::string& name, Handle* handle) override;
    Status ListDir(Handle dir, std::vector<DirEntry>* entries) override;
    void CloseDir(Handle handle) override;
};

}  // namespace zenolt
