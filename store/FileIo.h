#pragma once
// Small helpers over the file layer (platform/Env.h) shared by the table, memo, index and marker
// code: whole reads, synced small files, parent-directory syncs.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zenolt::fileio {

// Reads exactly n bytes at offset; Corruption ("file ends early") when the file is shorter.
Status ReadAt(RandomRWFile& file, uint64_t offset, size_t n, std::string* out);
Status SyncPath(Env& env, const std::string& path);  // opens, syncs and closes a file
Status SyncParentDir(Env& env, const std::string& path);
using zenolt::DirName;  // platform/Env.h
// Writes a small file and syncs it and its directory.
Status WriteFileSynced(Env& env, const std::string& path, std::string_view bytes);
Status RemoveSynced(Env& env, const std::string& path);  // removes (missing is fine), syncs the dir

}  // namespace zenolt::fileio
