#pragma once
// A FoxPro memo file (.fpt). All numbers big-endian.
//
//   offset size  meaning
//   0      4     next free block number
//   4      2     unused
//   6      2     block size in bytes (64 here)
//   8      504   unused (zero); the header is 512 bytes, so with 64-byte blocks block 8 is first
// Each memo starts at a block: type (4: 0 picture/binary, 1 text), length (4), then the bytes;
// it takes ceil((8 + length) / block size) blocks. An empty memo has no block.
//
// Blocks are never reused: a changed memo goes to a new block at the end (the old one becomes
// dead space). So a record that still points at an old block keeps valid bytes after a crash.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zenolt {

class FptFile {
public:
    static constexpr uint32_t kDefaultBlockSize = 64;
    static constexpr uint32_t kHeaderSize = 512;

    ~FptFile();
    FptFile(const FptFile&) = delete;
    FptFile& operator=(const FptFile&) = delete;

    static Status Create(const std::string& path, Env& env = Env::Default());  // synced
    // With trust_size, the next free block is taken from the file size (after a crash).
    static Status Open(const std::string& path, bool writable, bool trust_size,
                       std::unique_ptr<FptFile>* file, Env& env = Env::Default());

    uint32_t block_size() const { return block_size_; }

    // Reads the memo at block; type receives 0 or 1 (other values are passed on as found).
    Status Read(uint32_t block, std::string* bytes, uint32_t* type);
    // Appends a memo, returns its first block.
    Status Write(std::string_view bytes, uint32_t type, uint32_t* block);
    Status Flush(bool sync);  // writes the header

private:
    FptFile() = default;

    std::string path_;
    std::unique_ptr<RandomRWFile> file_;
    bool writable_ = false;
    uint32_t block_size_ = kDefaultBlockSize;
    uint32_t next_free_ = 0;
    uint64_t file_size_ = 0;
    bool header_dirty_ = false;
};

}  // namespace zenolt
