#include "store/cdx/PageCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "store/cdx/CdxFormat.h"

namespace zenolt::cdx {

namespace {

Status ErrnoStatus(const std::string& what, const std::string& path) {
    return Status::IoError(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

PageCache::~PageCache() {
    if (fd_ >= 0) ::close(fd_);
}

Status PageCache::Open(const std::string& path) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        read_only_ = true;
    }
    if (fd_ < 0) {
        if (errno == ENOENT) return Status::NotFound("no index file " + path);
        return ErrnoStatus("cannot open", path);
    }
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus("cannot stat", path);
    if (!S_ISREG(st.st_mode)) return Status::InvalidArgument(path + " is not a regular file");
    end_ = uint64_t(st.st_size);
    return Status::Ok();
}

Status PageCache::ReadRaw(uint64_t offset, size_t n, uint8_t* out) {
    if (offset > end_ || n > end_ - offset) {
        return Status::Corruption(path_ + ": " + std::to_string(n) + " bytes at offset " +
                                  std::to_string(offset) + " lie past the end of the file");
    }
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd_, out + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return ErrnoStatus("cannot read", path_);
        }
        if (r == 0) {
            // Pages appended in memory and not yet written read as zeros.
            std::memset(out + done, 0, n - done);
            break;
        }
        done += size_t(r);
    }
    return Status::Ok();
}

Status PageCache::WriteRaw(uint64_t offset, const uint8_t* data, size_t n) {
    if (read_only_) return Status::IoError("cannot write " + path_ + ": opened read-only");
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd_, data + done, n - done, off_t(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return ErrnoStatus("cannot write", path_);
        }
        done += size_t(r);
    }
    return Status::Ok();
}

bool PageCache::ValidPage(uint32_t offset) const {
    return offset != kNoPage && offset % kPageSize == 0 && offset >= kPageSize * 2 &&
           uint64_t(offset) + kPageSize <= end_;
}

Status PageCache::Get(uint32_t offset, std::shared_ptr<Page>* page) {
    auto it = pages_.find(offset);
    if (it != pages_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second->lru);
        *page = it->second;
        return Status::Ok();
    }
    if (!ValidPage(offset)) {
        return Status::Corruption(path_ + ": page offset " + std::to_string(offset) +
                                  " is not a page of the file");
    }
    auto fresh = std::make_shared<Page>();
    fresh->offset = offset;
    Status s = ReadRaw(offset, kPageSize, fresh->data);
    if (!s.ok()) return s;
    Remember(fresh);
    *page = std::move(fresh);
    return Evict();
}

std::shared_ptr<Page> PageCache::Append() {
    auto page = std::make_shared<Page>();
    page->offset = uint32_t(end_);
    std::memset(page->data, 0, kPageSize);
    page->dirty = true;
    end_ += kPageSize;
    Remember(page);
    return page;
}

void PageCache::Remember(std::shared_ptr<Page> page) {
    lru_.push_front(page->offset);
    page->lru = lru_.begin();
    pages_[page->offset] = std::move(page);
}

void PageCache::Drop(uint32_t offset) {
    auto it = pages_.find(offset);
    if (it == pages_.end()) return;
    lru_.erase(it->second->lru);
    pages_.erase(it);
}

Status PageCache::WriteBack(Page* page) {
    if (!page->dirty) return Status::Ok();
    Status s = WriteRaw(page->offset, page->data, kPageSize);
    if (s.ok()) page->dirty = false;
    return s;
}

Status PageCache::Evict() {
    // Walk from the least recently used end; pages someone still holds stay.
    auto it = lru_.end();
    size_t skipped = 0;
    while (pages_.size() > limit_ && it != lru_.begin() && skipped < pages_.size()) {
        --it;
        auto found = pages_.find(*it);
        if (found->second.use_count() > 1) {
            ++skipped;
            continue;
        }
        Status s = WriteBack(found->second.get());
        if (!s.ok()) return s;
        it = lru_.erase(it);
        pages_.erase(found);
    }
    return Status::Ok();
}

Status PageCache::Flush() {
    std::vector<Page*> dirty;
    for (auto& [offset, page] : pages_) {
        if (page->dirty) dirty.push_back(page.get());
    }
    std::sort(dirty.begin(), dirty.end(),
              [](const Page* a, const Page* b) { return a->offset < b->offset; });
    for (Page* page : dirty) {
        Status s = WriteBack(page);
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

}  // namespace zenolt::cdx
