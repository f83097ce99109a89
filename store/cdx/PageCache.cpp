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
    size_t slot = offset / kPageSize;
    if (offset % kPageSize == 0 && slot < slots_.size() && slots_[slot]) {
        slots_[slot]->referenced = true;
        *page = slots_[slot];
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
    size_t slot = page->offset / kPageSize;
    if (slot >= slots_.size()) slots_.resize(std::max<size_t>(slot + 1, slots_.size() * 5 / 4));
    if (!slots_[slot]) ++cached_;
    slots_[slot] = std::move(page);
}

void PageCache::Drop(uint32_t offset) {
    size_t slot = offset / kPageSize;
    if (slot < slots_.size() && slots_[slot]) {
        slots_[slot].reset();
        --cached_;
    }
}

Status PageCache::WriteBack(Page* page) {
    if (!page->dirty) return Status::Ok();
    Status s = WriteRaw(page->offset, page->data, kPageSize);
    if (s.ok()) page->dirty = false;
    return s;
}

Status PageCache::Evict() {
    // Clock: a page used since the last pass gets another round; pages someone still holds stay.
    // Two full turns clear every mark, so a third finds a victim unless all are held.
    size_t budget = slots_.size() * 3;
    while (cached_ > limit_ && budget-- > 0) {
        hand_ = hand_ + 1 < slots_.size() ? hand_ + 1 : 0;
        std::shared_ptr<Page>& page = slots_[hand_];
        if (!page || page.use_count() > 1) continue;
        if (page->referenced) {
            page->referenced = false;
            continue;
        }
        Status s = WriteBack(page.get());
        if (!s.ok()) return s;
        page.reset();
        --cached_;
    }
    return Status::Ok();
}

Status PageCache::Flush() {
    std::vector<Page*> dirty;
    for (auto& page : slots_) {
        if (page && page->dirty) dirty.push_back(page.get());
    }
    for (Page* page : dirty) {
        Status s = WriteBack(page);
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

}  // namespace zenolt::cdx
