/*
 * Lists directories through descriptors. OpenDir or OpenSubdir yield a descriptor as the Handle,
 * ListDir reads it into sorted entries with sizes, times and DOS attributes, and CloseDir closes
 * it, so each opened handle needs one CloseDir. Attributes are derived from the mode and the name,
 * then replaced by the medium's own bits when the file system type offers them.
 */
#include "platform/PosixFileSystem.h"

#include "platform/Env.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zenolt {
namespace {

constexpr long kMsdosMagic = 0x4d44;
constexpr long kNtfsMagic = 0x5346544e;   // the old read-only driver
constexpr long kNtfs3Magic = 0x7366746e;  // ntfs3
constexpr long kFuseMagic = 0x65735546;   // ntfs-3g runs through FUSE

enum class MediumAttributes { kNone, kVfat, kNtfs };

// Picks the attribute source from the file system's type number. Any FUSE mount is tried as NTFS;
// where the attribute is absent, the read fails and the derived bits stay.
MediumAttributes AttributesOf(int fd) {
    struct statfs sfs;
    if (fstatfs(fd, &sfs) != 0) return MediumAttributes::kNone;
    const long type = static_cast<long>(sfs.f_type);
    if (type == kMsdosMagic) return MediumAttributes::kVfat;
    if (type == kNtfsMagic || type == kNtfs3Magic || type == kFuseMagic) {
        return MediumAttributes::kNtfs;
    }
    return MediumAttributes::kNone;
}

uint32_t DerivedAttributes(const std::string& name, const struct stat& st) {
    uint32_t attributes = 0;
    if (S_ISDIR(st.st_mode)) {
        attributes |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) {
        attributes |= kAttrArchive;
    } else {
        attributes |= kAttrSystem;  // sockets, devices, pipes
    }
    if (!name.empty() && name[0] == '.') attributes |= kAttrHidden;
    // Links never get read-only. A regular ".profile" with mode 0444 gets archive, hidden and
    // read-only: 32 + 2 + 1 = 35.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 && !S_ISLNK(st.st_mode)) {
        attributes |= kAttrReadOnly;
    }
    return attributes;
}

// The medium's own attribute bits, or false when they cannot be had.
bool ReadMediumAttributes(int dir_fd, const std::string& name, MediumAttributes medium,
                          uint32_t* attributes) {
    // O_NOFOLLOW refuses links, and O_NONBLOCK keeps a FIFO from blocking the open.
    const int fd = openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = false;
    if (medium == MediumAttributes::kVfat) {
        uint32_t value = 0;
        ok = ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &value) == 0;
        if (ok) *attributes = value;
    } else {
        uint8_t bytes[4] = {};
        const ssize_t n = fgetxattr(fd, "system.ntfs_attrib", bytes, sizeof bytes);
        // Only exactly four bytes count, and they are read least significant first.
        ok = n == 4;
        if (ok) {
            *attributes = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
        }
    }
    close(fd);
    return ok;
}

}  // namespace

Status PosixFileSystem::OpenDir(const std::string& path, Handle* handle) {
    if (path.empty()) return Status::InvalidArgument("empty directory path");
    // O_DIRECTORY makes a path that names a file fail instead of opening it; the error message is
    // the path and the reason.
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus("", path, errno);
    *handle = fd;
    return Status::Ok();
}

Status PosixFileSystem::OpenSubdir(Handle parent, const std::string& name, Handle* handle) {
    // Opens name relative to parent. O_NOFOLLOW refuses a link in place of a directory, so a walk
    // never follows a link.
    const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus("", name, errno);
    *handle = fd;
    return Status::Ok();
}

Status PosixFileSystem::ListDir(Handle dir, std::vector<DirEntry>* entries) {
    entries->clear();
    // fdopendir takes over the descriptor it is given, so it gets its own.
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return ErrnoStatus("cannot list directory", "", errno);
    DIR* stream = fdopendir(fd);
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        return ErrnoStatus("cannot list directory", "", error);
    }
    // fd stays valid while stream is open, and closedir closes it later; the caller's dir handle
    // is never closed here.
    const MediumAttributes medium = AttributesOf(fd);
    errno = 0;
    while (const dirent* d = readdir(stream)) {
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        struct stat st;
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link to a directory gets is_directory
        // false.
        if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
        DirEntry entry;
        entry.name = name;
        entry.size = static_cast<int64_t>(st.st_size);
        entry.mtime = static_cast<int64_t>(st.st_mtim.tv_sec);
        entry.is_directory = S_ISDIR(st.st_mode);
        entry.attributes = DerivedAttributes(entry.name, st);
        uint32_t own = 0;
        // Links are skipped here because the open with O_NOFOLLOW would refuse them anyway.
        if (medium != MediumAttributes::kNone && !S_ISLNK(st.st_mode) &&
            ReadMediumAttributes(fd, entry.name, medium, &own)) {
            // The kind stays the real one: a directory is entered only if it is one.
            entry.attributes = (own & ~uint32_t(kAttrDirectory)) |
                               (entry.is_directory ? uint32_t(kAttrDirectory) : 0);
        }
        entries->push_back(std::move(entry));
    }
    closedir(stream);
    // Entries are returned in DirNameLess order, not readdir's.
    std::sort(entries->begin(), entries->end(),
              [](const DirEntry& a, const DirEntry& b) { return DirNameLess(a.name, b.name); });
    return Status::Ok();
}

void PosixFileSystem::CloseDir(Handle handle) { close(handle); }

FileSystem& DefaultFileSystem() {
    static PosixFileSystem file_system;
    return file_system;
}

}  // namespace zenolt
