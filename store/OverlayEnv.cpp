/*
 * Serves each file's bytes from in-memory 64 KiB blocks laid over a base file that is only opened
 * for reading. names_ maps every normalized path the overlay has touched to a Content shared by
 * each File open on it, or to nullptr once the name is removed here. Paths not in names_ fall
 * through to the base. A read takes each block from its copy when there is one and from the base
 * otherwise, and the first write to a block copies it whole.
 */
#include "store/OverlayEnv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace zenolt {

namespace {

// Unit of copying: a one-byte write copies its whole block from the base.
constexpr uint64_t kBlock = 64 * 1024;

// One spelling per path: "a//b/" and "a/b" name the same file.
std::string Key(const std::string& path) {
    std::string key;
    for (char c : path) {
        // Of each run of slashes only the first is kept; trailing slashes are then dropped, except
        // for a path that is just "/".
        if (c == '/' && !key.empty() && key.back() == '/') continue;
        key.push_back(c);
    }
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

class NoLock : public FileLock {};

}  // namespace

// A file's bytes: the base file's, as far as they still show, under the blocks written here.
struct OverlayEnv::Content {
    std::mutex mu;
    std::unique_ptr<RandomRWFile> base;  // read only; none for a file made here
    uint64_t base_visible = 0;           // base bytes not cut off by a truncation
    uint64_t size = 0;
    std::map<uint64_t, std::string> blocks;  // block number -> kBlock bytes

    Status ReadBase(uint64_t offset, size_t n, char* dst) {
        // Beyond the visible base the file reads as zeros (a truncated, then grown file).
        const uint64_t end = std::min<uint64_t>(offset + n, base_visible);
        size_t have = 0;
        if (offset < end) {
            Status s = base->Read(offset, size_t(end - offset), dst, &have);
            if (!s.ok()) return s;
        }
        // A short read from the base is also zero-filled up to n.
        std::memset(dst + have, 0, n - have);
        return Status::Ok();
    }

    // On the first write to block b, its bytes come from ReadBase (base bytes or zeros); later
    // writes reuse that copy.
    Status Block(uint64_t b, std::string** block) {
        auto it = blocks.find(b);
        if (it == blocks.end()) {
            std::string bytes(kBlock, '\0');
            Status s = ReadBase(b * kBlock, kBlock, bytes.data());
            if (!s.ok()) return s;
            it = blocks.emplace(b, std::move(bytes)).first;
        }
        *block = &it->second;
        return Status::Ok();
    }
};

class OverlayEnv::File : public RandomRWFile {
public:
    File(std::string path, bool writable, std::shared_ptr<Content> content)
        : RandomRWFile(std::move(path), writable, true), c_(std::move(content)) {}

    Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
        std::lock_guard<std::mutex> hold(c_->mu);
        *got = 0;
        // Reads stop at the overlay's size, not the base's; *got tells how much of n was filled.
        if (offset >= c_->size) return Status::Ok();
        n = size_t(std::min<uint64_t>(n, c_->size - offset));
        while (*got < n) {
            const uint64_t at = offset + *got;
            const uint64_t b = at / kBlock, in = at % kBlock;
            // Each pass stays within one block: part runs to the block's end or to n.
            const size_t part = size_t(std::min<uint64_t>(n - *got, kBlock - in));
            auto it = c_->blocks.find(b);
            if (it != c_->blocks.end()) {
                std::memcpy(dst + *got, it->second.data() + in, part);
            } else {
                Status s = c_->ReadBase(at, part, dst + *got);
                if (!s.ok()) return s;
            }
            *got += part;
        }
        return Status::Ok();
    }

    Status Write(uint64_t offset, std::string_view bytes) override {
        if (!writable()) return ErrnoStatus("cannot write", path(), EBADF);
        std::lock_guard<std::mutex> hold(c_->mu);
        for (size_t done = 0; done < bytes.size();) {
            const uint64_t at = offset + done;
            const uint64_t in = at % kBlock;
            const size_t part = size_t(std::min<uint64_t>(bytes.size() - done, kBlock - in));
            std::string* block = nullptr;
            Status s = c_->Block(at / kBlock, &block);
            if (!s.ok()) return s;
            std::memcpy(block->data() + in, bytes.data() + done, part);
            done += part;
        }
        // The size grows to the write's end; a gap left by writing past the end reads back as
        // zeros.
        c_->size = std::max<uint64_t>(c_->size, offset + bytes.size());
        return Status::Ok();
    }

    Status Size(uint64_t* size) override {
        std::lock_guard<std::mutex> hold(c_->mu);
        *size = c_->size;
        return Status::Ok();
    }

    Status Truncate(uint64_t size) override {
        if (!writable()) return ErrnoStatus("cannot truncate", path(), EINVAL);
        std::lock_guard<std::mutex> hold(c_->mu);
        if (size < c_->size) {
            // Blocks that start at or past the new size go: with size 100000, blocks 2 and up are
            // erased, and block 1 keeps its first 34464 bytes with the rest zeroed.
            c_->blocks.erase(c_->blocks.lower_bound((size + kBlock - 1) / kBlock),
                             c_->blocks.end());
            if (auto it = c_->blocks.find(size / kBlock); it != c_->blocks.end()) {
                std::fill(it->second.begin() + long(size % kBlock), it->second.end(), '\0');
            }
            // Base bytes past the cut stay hidden, so growing the file again reads zeros there,
            // not old base data.
            c_->base_visible = std::min(c_->base_visible, size);
        }
        c_->size = size;
        return Status::Ok();
    }

    Status Sync() override { return Status::Ok(); }
    void StartWriteback(uint64_t, uint64_t) override {}

private:
    std::shared_ptr<Content> c_;
};

OverlayEnv::~OverlayEnv() = default;

Status OverlayEnv::Find(const std::string& key, std::shared_ptr<Content>* content) {
    auto it = names_.find(key);
    if (it != names_.end()) {
        *content = it->second;
        // A name removed here stays missing even when the base still has the file.
        return it->second ? Status::Ok() : ErrnoStatus("cannot open", key, ENOENT);
    }
    auto c = std::make_shared<Content>();
    // On the first look at a base file it is opened read-only and its Content is recorded, so
    // every later open of the path shares the same blocks; a base error is not recorded.
    Status s = base_.NewRandomRWFile(key, OpenMode::kRead, &c->base);
    if (s.ok()) s = c->base->Size(&c->size);
    if (!s.ok()) return s;
    c->base_visible = c->size;
    names_[key] = c;
    *content = std::move(c);
    return Status::Ok();
}

Status OverlayEnv::NewRandomRWFile(const std::string& path, OpenMode mode,
                                   std::unique_ptr<RandomRWFile>* file) {
    std::lock_guard<std::mutex> hold(mu_);
    const std::string key = Key(path);
    std::shared_ptr<Content> c;
    Status s = Find(key, &c);
    // kCreateNew fails on any visible file, whether from the base or the overlay.
    if (s.ok() && mode == OpenMode::kCreateNew) return ErrnoStatus("cannot create", path, EEXIST);
    const bool create = mode == OpenMode::kCreateNew || mode == OpenMode::kCreateOrTruncate ||
                        mode == OpenMode::kReadWriteOrCreate;
    if (!s.ok()) {
        if (!create || s.code() != ENOENT) return s;
        // A new Content has no base file and size 0; it also takes the place of a name removed
        // here.
        c = std::make_shared<Content>();
        names_[key] = c;
    }
    file->reset(new File(path, mode != OpenMode::kRead, c));
    // Truncating to 0 also sets base_visible to 0, so no base byte shows through.
    if (mode == OpenMode::kCreateOrTruncate) return (*file)->Truncate(0);
    return Status::Ok();
}

Status OverlayEnv::NewUniqueFile(const std::string& prefix, std::unique_ptr<RandomRWFile>* file) {
    for (;;) {
        std::string suffix;
        {
            std::lock_guard<std::mutex> hold(mu_);
            // Only the counter is taken under mu_, because NewRandomRWFile locks mu_ itself and
            // std::mutex is not recursive; suffixes run from 100000 to 999999.
            suffix = std::to_string(100000 + unique_++ % 900000);
        }
        Status s = NewRandomRWFile(prefix + "." + suffix, OpenMode::kCreateNew, file);
        if (s.code() != EEXIST) return s;
    }
}

bool OverlayEnv::FileExists(const std::string& path) {
    std::lock_guard<std::mutex> hold(mu_);
    auto it = names_.find(Key(path));
    if (it != names_.end()) return it->second != nullptr;
    return base_.FileExists(path);
}

Status OverlayEnv::RemoveFile(const std::string& path) {
    std::lock_guard<std::mutex> hold(mu_);
    const std::string key = Key(path);
    std::shared_ptr<Content> c;
    if (!Find(key, &c).ok()) return ErrnoStatus("cannot remove", path, ENOENT);
    // Files still open on the removed path keep their Content through shared_ptr and stay usable.
    names_[key] = nullptr;
    return Status::Ok();
}

Status OverlayEnv::RenameFile(const std::string& from, const std::string& to) {
    std::lock_guard<std::mutex> hold(mu_);
    const std::string key = Key(from);
    std::shared_ptr<Content> c;
    Status s = Find(key, &c);
    if (!s.ok()) return ErrnoStatus("cannot rename " + from + " to", to, s.code());
    names_[key] = nullptr;
    // The content moves whole, whatever stood at the target is replaced, and the old name reads as
    // missing.
    names_[Key(to)] = std::move(c);
    return Status::Ok();
}

Status OverlayEnv::CreateDir(const std::string&) { return Status::Ok(); }

Status OverlayEnv::GetChildren(const std::string& dir, std::vector<std::string>* names) {
    std::vector<std::string> base;
    Status s = base_.GetChildren(dir, &base);
    if (!s.ok()) return s;
    std::set<std::string> all(base.begin(), base.end());
    std::string prefix = Key(dir);
    if (prefix.back() != '/') prefix += '/';
    std::lock_guard<std::mutex> hold(mu_);
    for (const auto& [key, content] : names_) {
        // Only direct children count: a key with a further slash after the prefix lies deeper
        // down.
        if (!key.starts_with(prefix) || key.find('/', prefix.size()) != std::string::npos) continue;
        const std::string name = key.substr(prefix.size());
        if (content) {
            all.insert(name);
        } else {
            // A name removed here hides the base's entry.
            all.erase(name);
        }
    }
    names->assign(all.begin(), all.end());
    return Status::Ok();
}

Status OverlayEnv::SyncDir(const std::string&) { return Status::Ok(); }

Status OverlayEnv::LockFile(const std::string&, LockMode, std::chrono::milliseconds,
                            std::unique_ptr<FileLock>* lock) {
    lock->reset(new NoLock);
    return Status::Ok();
}

}  // namespace zenolt
