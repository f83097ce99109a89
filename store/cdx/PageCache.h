#pragma once
// The index file and a bounded cache of its 512-byte pages. Pages are read on first use; changed
// pages are written back when the cache is full and on Flush(). Every page offset taken from the
// file is checked here (aligned, past the compound header, inside the file).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zenolt::cdx {

struct Page {
    uint32_t offset = 0xFFFFFFFFu;  // all ones: the frame holds no page
    bool dirty = false;
    bool referenced = false;  // used since the clock hand last passed
    uint8_t data[512];
};

class PageCache {
public:
    PageCache() = default;
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    // Opens read-write, or read-only when the file or its directory refuses writing. The file
    // is read and written through env (one call per page), which must outlive the cache.
    Status Open(const std::string& path, Env& env = Env::Default());
    const std::string& path() const { return path_; }
    uint64_t file_size() const { return end_; }
    uint64_t page_count() const { return end_ / 512; }
    // Frames kept in memory (at least 16); set before use.
    void set_limit(size_t pages) { limit_ = pages < 16 ? 16 : pages; }

    // Reads raw bytes outside the page cache (headers).
    Status ReadRaw(uint64_t offset, size_t n, uint8_t* out);
    Status WriteRaw(uint64_t offset, const uint8_t* data, size_t n);

    // True when offset may name a page of this file.
    bool ValidPage(uint32_t offset) const;
    // The page at offset; Corruption when the offset is not a page of the file. The pointer is
    // good until the next Get or Append (which may reuse its frame).
    Status Get(uint32_t offset, Page** page);
    // A new zeroed page at the end of the file; Limit when offsets would pass 32 bits.
    Status Append(Page** page);
    void MarkDirty(Page* page) { page->dirty = true; }
    // Forgets a cached copy without writing it.
    void Drop(uint32_t offset);

    Status Flush();

private:
    // A frame for a new page: a fresh one while under the limit, else the clock's victim,
    // written back first when changed.
    Status TakeFrame(Page** frame);
    Status WriteBack(Page* page);

    std::string path_;
    std::unique_ptr<RandomRWFile> file_;
    bool read_only_ = false;
    uint64_t end_ = 0;
    size_t limit_ = 32768;  // frames (16 MiB of pages)
    // Cached pages by offset: an open-addressed table (linear probing) sized by the frames in
    // use, not by the file, so opening a large index costs no more than opening a small one.
    Page* Lookup(uint32_t offset) const;
    void Enter(Page* page);
    void Remove(uint32_t offset);
    size_t Home(uint32_t offset) const;

    // A slot keeps its page's offset beside the pointer: a probe compares without touching the
    // frame, which is rarely in the processor's cache.
    struct Slot {
        uint32_t offset = 0;
        Page* page = nullptr;  // nullptr: the slot is free
    };

    std::vector<std::unique_ptr<Page>> frames_;
    std::vector<Slot> slots_;  // power-of-two size, at least twice the pages entered
    size_t entered_ = 0;
    int slot_bits_ = 0;
    size_t hand_ = 0;
};

}  // namespace zenolt::cdx
