/*
 * Reads and appends memos in a block file whose 512-byte header holds the next free block and the
 * block size. Open checks the header's next free block against the file's size and moves it behind
 * everything on disk. Write puts each memo at that block and advances it in memory only. Flush,
 * which the destructor also runs for a writable file, then stores it in the header.
 */
#include "store/FptFile.h"

#include <algorithm>
#include <cerrno>

#include "platform/Coding.h"
#include "store/FileIo.h"

namespace zenolt {

namespace {
constexpr uint32_t kMaxMemo = 64u << 20;  // a memo larger than this is taken as damage
}

FptFile::~FptFile() {
    if (file_ && writable_) (void)Flush(false);
}

Status FptFile::Create(const std::string& path, Env& env) {
    std::unique_ptr<RandomRWFile> file;
    Status s = env.NewRandomRWFile(path, Env::OpenMode::kCreateNew, &file);
    if (!s.ok()) return s;
    std::string header(kHeaderSize, '\0');
    auto* p = reinterpret_cast<uint8_t*>(header.data());
    // 512 / 64 = 8, the first block after the header.
    EncodeBE32(p, kHeaderSize / kDefaultBlockSize);
    EncodeBE16(p + 6, kDefaultBlockSize);
    s = file->Write(0, header);
    if (s.ok()) s = file->Sync();
    return s;
}

Status FptFile::Open(const std::string& path, bool writable, bool trust_size,
                     std::unique_ptr<FptFile>* file, Env& env) {
    std::unique_ptr<FptFile> f(new FptFile);
    f->path_ = path;
    f->writable_ = writable;
    Status s = env.NewRandomRWFile(
        path, writable ? Env::OpenMode::kReadWrite : Env::OpenMode::kRead, &f->file_);
    if (!s.ok()) {
        if (s.code() == ENOENT) return Status::NotFound("memo file missing: " + path);
        return s;
    }
    s = f->file_->Size(&f->file_size_);
    if (!s.ok()) return s;
    std::string header;
    s = fileio::ReadAt(*f->file_, 0, kHeaderSize, &header);
    // Any read failure, not only a short file, is reported as a short header.
    if (!s.ok()) return Status::Corruption(path + ": memo header shorter than 512 bytes");
    auto* p = reinterpret_cast<const uint8_t*>(header.data());
    f->next_free_ = DecodeBE32(p);
    f->block_size_ = DecodeBE16(p + 6);
    if (f->block_size_ == 0) {
        return Status::Corruption(path + ": memo block size 0 at offset 6");
    }
    // The first block wholly behind the header and the number of blocks the file's size covers,
    // both rounded up: with 64-byte blocks and a 1000-byte file, 8 and 16.
    uint32_t first = (kHeaderSize + f->block_size_ - 1) / f->block_size_;
    uint64_t size_blocks = (f->file_size_ + f->block_size_ - 1) / f->block_size_;
    if (trust_size || f->next_free_ < first || f->next_free_ < size_blocks) {
        // After a crash (or a header older than the data), continue behind everything written:
        // a block is never handed out twice.
        uint64_t nf = std::max<uint64_t>(first, size_blocks);
        if (nf > UINT32_MAX) return Status::Corruption(path + ": memo file too large");
        // Only a writable file marks the header for rewriting; a reader keeps the corrected value
        // in memory.
        if (f->next_free_ != nf) f->header_dirty_ = writable;
        f->next_free_ = uint32_t(nf);
    }
    *file = std::move(f);
    return Status::Ok();
}

Status FptFile::Read(uint32_t block, std::string* bytes, uint32_t* type) {
    uint64_t offset = uint64_t(block) * block_size_;
    // A block inside the header, or one without room for its 8-byte head, is refused.
    if (offset < kHeaderSize || offset + 8 > file_size_) {
        return Status::Corruption(path_ + ": memo block " + std::to_string(block) +
                                  " outside the file");
    }
    std::string head;
    Status s = fileio::ReadAt(*file_, offset, 8, &head);
    if (!s.ok()) return s;
    auto* p = reinterpret_cast<const uint8_t*>(head.data());
    *type = DecodeBE32(p);
    uint32_t length = DecodeBE32(p + 4);
    // A length past the cap or past the end of the file is refused before anything is allocated
    // for it.
    if (length > kMaxMemo || offset + 8 + length > file_size_) {
        return Status::Corruption(path_ + ": memo at block " + std::to_string(block) + " claims " +
                                  std::to_string(length) + " bytes past the end of the file");
    }
    return fileio::ReadAt(*file_, offset + 8, length, bytes);
}

Status FptFile::Write(std::string_view bytes, uint32_t type, uint32_t* block) {
    if (!writable_) return Status::InvalidArgument(path_ + ": memo file opened read-only");
    // The head plus the bytes, rounded up to whole blocks: 100 bytes in 64-byte blocks need 108
    // bytes, so 2 blocks.
    uint64_t blocks = (8 + bytes.size() + block_size_ - 1) / block_size_;
    // Keeps the memo's end below 2^31 bytes, counted in blocks against INT32_MAX / block size.
    if (bytes.size() > kMaxMemo || uint64_t(next_free_) + blocks > INT32_MAX / block_size_) {
        return Status::Limit(path_ + ": memo file would pass 2 GiB");
    }
    // Whole blocks, zero-padded, so the file ends on a block boundary and the next memo starts
    // exactly at next_free_.
    std::string out(blocks * block_size_, '\0');
    auto* p = reinterpret_cast<uint8_t*>(out.data());
    EncodeBE32(p, type);
    EncodeBE32(p + 4, uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), out.begin() + 8);
    uint64_t offset = uint64_t(next_free_) * block_size_;
    Status s = file_->Write(offset, out);
    if (!s.ok()) return s;
    *block = next_free_;
    next_free_ += uint32_t(blocks);
    file_size_ = std::max<uint64_t>(file_size_, offset + out.size());
    // The advanced next free block reaches disk only with Flush; until then Open's size check
    // recovers it.
    header_dirty_ = true;
    return Status::Ok();
}

Status FptFile::Flush(bool sync) {
    if (!writable_) return Status::Ok();
    if (header_dirty_) {
        uint8_t b[4];
        EncodeBE32(b, next_free_);
        // Only the first 4 bytes are written; the block size at offset 6 stays as it was.
        Status s = file_->Write(0, std::string_view(reinterpret_cast<char*>(b), 4));
        if (!s.ok()) return s;
        header_dirty_ = false;
    }
    return sync ? file_->Sync() : Status::Ok();
}

}  // namespace zenolt
