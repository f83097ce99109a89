#pragma once
// One entry of a directory listing, as the walker and its users see it.
//
// Attribute bits are the DOS ones (read-only 1, hidden 2, system 4, volume 8, directory 16,
// archive 32). Where the medium keeps them (vfat, NTFS) they are the medium's own; elsewhere they
// are derived from the file's kind, mode and name (see PosixFileSystem.cpp).

#include <cstdint>
#include <string>

namespace zenolt {

enum DosAttribute : uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolume = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct DirEntry {
    std::string name;           // as stored on the medium, never "." or ".."
    int64_t size = 0;           // bytes; a symbolic link's own size
    uint32_t attributes = 0;    // DosAttribute bits
    int64_t mtime = 0;          // last write, seconds since the epoch (UTC)
    bool is_directory = false;  // a real directory (symbolic links never are)
};

}  // namespace zenolt
