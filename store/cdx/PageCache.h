#pragma once
// The index file and a bounded cache of its 512-byte pages. Pages are read on first use; changed
// pages are written back when the cache is full and on Flush(). Every page offset taken from the
// file is checked here (aligned, past the compound header, inside the file).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace zenolt::cdx {

struct Page {
    uint32_t offset = 0;
    bool dirty = false;
    bool referenced = true;  // used since the clock hand last passed
    uint8_t data[512];
};

class PageCache {
public:
    PageCache() = default;
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Opens read-write, or read-only when the file or its directory refuses writing.
    Status Open(const std::string& path);
    const std::string& path() const { return path_; }
    uint64_t file_size() const { return end_; }
    uint64_t page_count() const { return end_ / 512; }
    void set_limit(size_t pages) { limit_ = pages < 16 ? 16 : pages; }

    // Reads raw bytes outside the page cache (headers).
    Status ReadRaw(uint64_t offset, size_t n, uint8_t* out);
    Status WriteRaw(uint64_t offset, const uint8_t* data, size_t n);

    // True when offset may name a page of this file.
    bool ValidPage(uint32_t offset) const;
    // The page at offset; Corruption when the offset is not a page of the file. The pointer
    // stays valid while held (a held page is never evicted).
    Status Get(uint32_t offset, std::shared_ptr<Page>* page);
    // A new zeroed page at the end of the file.
    std::shared_ptr<Page> Append();
    void MarkDirty(Page* page) { page->dirty = true; }
    // Forgets a cached copy without writing it.
    void Drop(uint32_t offset);

    Status Flush();

private:
    Status Evict();
    Status WriteBack(Page* page);
    void Remember(std::shared_ptr<Page> page);

    std::string path_;
    int fd_ = -1;
    bool read_only_ = false;
    uint64_t end_ = 0;
    size_t limit_ = 16384;  // pages (8 MiB)
    // Cached pages by page number (offset / 512); evicted by the clock algorithm.
    std::vector<std::shared_ptr<Page>> slots_;
    size_t cached_ = 0;
    size_t hand_ = 0;
};

}  // namespace zenolt::cdx
