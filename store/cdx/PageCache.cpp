/*
 * Serves the index file's pages from a bounded set of frames. Get returns a cached frame, or reads
 * the page into a fresh or reclaimed frame. Append adds a zeroed, dirty page past end_. Changed
 * frames reach the file when the clock evicts them, or on Flush. Cached frames are found through
 * an open-addressed table keyed by offset. A frame that holds no page (offset kNoPage) has no
 * slot. end_ counts appended pages even before they are written.
 */
#include "store/cdx/PageCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "store/cdx/CdxFormat.h"

namespace zenolt::cdx {

PageCache::~PageCache() = default;

Status PageCache::Open(const std::string& path, Env& env) {
    path_ = path;
    Status s = env.NewRandomRWFile(path, Env::OpenMode::kReadWrite, &file_);
    // When the read-write open is refused for lack of permission, the file is opened read-only
    // instead; writes then fail in WriteRaw, while reads and lookups still work.
    if (s.code() == EACCES || s.code() == EROFS || s.code() == EPERM) {
        s = env.NewRandomRWFile(path, Env::OpenMode::kRead, &file_);
        read_only_ = true;
    }
    if (!s.ok()) {
        if (s.code() == ENOENT) return Status::NotFound("no index file " + path);
        return s;
    }
    if (!file_->regular()) return Status::InvalidArgument(path + " is not a regular file");
    return file_->Size(&end_);
}

Status PageCache::ReadRaw(uint64_t offset, size_t n, uint8_t* out) {
    // Written as n > end_ - offset so that a large n cannot wrap the sum and slip past the end
    // check.
    if (offset > end_ || n > end_ - offset) {
        return Status::Corruption(path_ + ": " + std::to_string(n) + " bytes at offset " +
                                  std::to_string(offset) + " lie past the end of the file");
    }
    size_t got = 0;
    Status s = file_->Read(offset, n, reinterpret_cast<char*>(out), &got);
    // Pages appended in memory and not yet written read as zeros.
    if (s.ok() && got < n) std::memset(out + got, 0, n - got);
    return s;
}

Status PageCache::WriteRaw(uint64_t offset, const uint8_t* data, size_t n) {
    if (read_only_) return Status::IoError("cannot write " + path_ + ": opened read-only");
    return file_->Write(offset, std::string_view(reinterpret_cast<const char*>(data), n));
}

bool PageCache::ValidPage(uint32_t offset) const {
    // The first two pages are the compound header and are never a tag page. The page must end
    // inside end_, which includes appended pages.
    return offset != kNoPage && offset % kPageSize == 0 && offset >= kPageSize * 2 &&
           uint64_t(offset) + kPageSize <= end_;
}

size_t PageCache::Home(uint32_t offset) const {
    // Fibonacci hashing of the page number: neighbouring pages spread over the table.
    return size_t((uint32_t(offset / kPageSize) * 2654435769u) >> (32 - slot_bits_));
}

Page* PageCache::Lookup(uint32_t offset) const {
    if (slots_.empty()) return nullptr;
    const size_t mask = slots_.size() - 1;
    // The table is kept at most half full, so a free slot always ends the probe; reaching a free
    // slot means a miss.
    for (size_t i = Home(offset);; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.page == nullptr || slot.offset == offset) return slot.page;
    }
}

void PageCache::Enter(Page* page) {
    // Keeps the load at most one half. Example: with 32 pages in 64 slots, entering a 33rd gives
    // 66 > 64, and the table grows to 128 slots. The new page is skipped in the re-entering loop
    // because it is entered right after.
    if ((entered_ + 1) * 2 > slots_.size()) {
        // Grow and enter again every page held (the frames are the only pages there are).
        slot_bits_ = slots_.empty() ? 6 : slot_bits_ + 1;
        slots_.assign(size_t(1) << slot_bits_, Slot{});
        entered_ = 0;
        for (auto& frame : frames_) {
            if (frame->offset != kNoPage && frame.get() != page) Enter(frame.get());
        }
    }
    const size_t mask = slots_.size() - 1;
    size_t i = Home(page->offset);
    while (slots_[i].page != nullptr) i = (i + 1) & mask;
    slots_[i] = Slot{page->offset, page};
    ++entered_;
}

void PageCache::Remove(uint32_t offset) {
    if (slots_.empty()) return;
    const size_t mask = slots_.size() - 1;
    size_t i = Home(offset);
    while (slots_[i].page != nullptr && slots_[i].offset != offset) i = (i + 1) & mask;
    if (slots_[i].page == nullptr) return;
    slots_[i] = Slot{};
    --entered_;
    // Close the gap: a later entry of the run moves back when its home is not inside (i, j].
    for (size_t j = (i + 1) & mask; slots_[j].page != nullptr; j = (j + 1) & mask) {
        size_t home = Home(slots_[j].offset);
        // An entry stays when its home lies cyclically in (i, j], since its probe then never
        // passes the freed slot i. Example with 64 slots: i = 62 and j = 1 wrap, so an entry whose
        // home is 63, 0 or 1 stays, while one whose home is 62 moves back to 62.
        bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        slots_[i] = slots_[j];
        slots_[j] = Slot{};
        i = j;
    }
}

Status PageCache::Get(uint32_t offset, Page** page) {
    // Only offsets that could be cached are looked up. Anything else goes to ValidPage, which
    // rejects it with Corruption before a frame is taken.
    if (offset != kNoPage && offset % kPageSize == 0) {
        if (Page* hit = Lookup(offset)) {
            hit->referenced = true;
            *page = hit;
            return Status::Ok();
        }
    }
    if (!ValidPage(offset)) {
        return Status::Corruption(path_ + ": page offset " + std::to_string(offset) +
                                  " is not a page of the file");
    }
    Page* frame = nullptr;
    Status s = TakeFrame(&frame);
    if (!s.ok()) return s;
    // On a read failure, the taken frame keeps offset kNoPage and is not entered.
    s = ReadRaw(offset, kPageSize, frame->data);
    if (!s.ok()) return s;
    frame->offset = offset;
    frame->referenced = true;
    Enter(frame);
    *page = frame;
    return Status::Ok();
}

Status PageCache::Append(Page** page) {
    // A file whose length is not whole pages (another writer's) grows from the next boundary.
    uint64_t at = (end_ + kPageSize - 1) / kPageSize * kPageSize;
    // Keeps the new page's end a whole page below kNoPage, the value that marks a frame with no
    // page.
    if (at + kPageSize > kNoPage - kPageSize) {
        return Status::Limit(path_ + ": the index would pass 4 GiB");
    }
    Page* frame = nullptr;
    Status s = TakeFrame(&frame);
    if (!s.ok()) return s;
    std::memset(frame->data, 0, kPageSize);
    frame->offset = uint32_t(at);
    frame->dirty = true;
    frame->referenced = true;
    end_ = at + kPageSize;
    Enter(frame);
    *page = frame;
    return Status::Ok();
}

void PageCache::Drop(uint32_t offset) {
    if (offset == kNoPage) return;
    Page* frame = Lookup(offset);
    if (frame == nullptr) return;
    Remove(offset);
    // The frame stays in frames_ as a free frame for TakeFrame; any changes in it are lost.
    frame->offset = kNoPage;
    frame->dirty = false;
    frame->referenced = false;
}

Status PageCache::WriteBack(Page* page) {
    if (!page->dirty) return Status::Ok();
    Status s = WriteRaw(page->offset, page->data, kPageSize);
    if (s.ok()) page->dirty = false;
    return s;
}

Status PageCache::TakeFrame(Page** frame) {
    if (frames_.size() < limit_) {
        frames_.push_back(std::make_unique<Page>());
        *frame = frames_.back().get();
        return Status::Ok();
    }
    // Clock: a page used since the hand last passed gets another round. One turn clears every
    // mark, so the second turn at the latest finds a victim.
    for (;;) {
        // The hand advances before looking, so each search starts at the frame after the previous
        // victim.
        hand_ = hand_ + 1 < frames_.size() ? hand_ + 1 : 0;
        Page* victim = frames_[hand_].get();
        if (victim->referenced) {
            victim->referenced = false;
            continue;
        }
        if (victim->offset != kNoPage) {
            Status s = WriteBack(victim);
            // A failed write-back leaves the victim cached and dirty; the caller gets the error
            // and no frame.
            if (!s.ok()) return s;
            Remove(victim->offset);
        }
        victim->offset = kNoPage;
        victim->dirty = false;
        *frame = victim;
        return Status::Ok();
    }
}

Status PageCache::Flush() {
    std::vector<Page*> dirty;
    for (auto& frame : frames_) {
        if (frame->offset != kNoPage && frame->dirty) dirty.push_back(frame.get());
    }
    // In file order: the writes then run forward through the file.
    std::sort(dirty.begin(), dirty.end(),
              [](const Page* a, const Page* b) { return a->offset < b->offset; });
    for (Page* page : dirty) {
        Status s = WriteBack(page);
        // Stops at the first failed write; the pages after it stay dirty for the next Flush.
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

}  // namespace zenolt::cdx
