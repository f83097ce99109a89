#pragma once
// Small POSIX file helpers shared by the table, memo and marker code: whole reads and writes
// that retry short transfers and EINTR, errors as Status with the path and errno text.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Status.h"

namespace zenolt::fileio {

Status Errno(const std::string& what, const std::string& path);
// Reads exactly n bytes at offset; Corruption ("file ends early") when the file is shorter.
Status ReadAt(int fd, const std::string& path, uint64_t offset, size_t n, std::string* out);
Status WriteAt(int fd, const std::string& path, uint64_t offset, std::string_view bytes);
// Starts writing a range to the medium without waiting, so that a later Sync finds less to do.
void StartWriteback(int fd, uint64_t offset, uint64_t n);
Status FileSize(int fd, const std::string& path, uint64_t* size);
Status Sync(int fd, const std::string& path);
Status SyncPath(const std::string& path);  // opens, fsyncs and closes (a file or directory)
Status SyncParentDir(const std::string& path);
bool Exists(const std::string& path);
std::string DirName(const std::string& path);  // "" -> "."
std::string BaseName(const std::string& path);
// Writes a small file and fsyncs it and its directory.
Status WriteFileSynced(const std::string& path, std::string_view bytes);
Status RemoveSynced(const std::string& path);  // removes (missing is fine) and fsyncs the dir

}  // namespace zenolt::fileio
