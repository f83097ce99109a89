#pragma once
// A structural compound index file (.cdx) in FoxPro's compact format: a tag directory and one
// B-tree per tag, 512-byte pages. Keys are fixed-length byte strings compared bytewise; equal keys
// are ordered by record number, so every entry (key, record number) is unique within a tag.
//
// Pages are read on demand and cached; changes stay in memory until Flush() or destruction, so a
// crash can leave the file stale. The table that owns the index detects that and calls Build().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"

namespace zenolt::cdx {

struct TagDefinition {
    std::string name;         // tag name, upper case, at most 10 characters ("DISKNAME")
    std::string expression;   // key expression as stored ("DISKNAME", "LEFT(FILENAME,120)")
    uint16_t key_length = 0;  // bytes in every key of this tag (1..240)
};

struct IndexEntry {
    std::string key;  // exactly key_length bytes (callers pad with blanks)
    uint32_t recno;   // 1-based record number in the table
};

class CompoundIndex;

// A forward cursor over one tag, in key order (then record number). Insert and Erase on the
// same index invalidate it; reposition with Seek(key, recno).
class IndexIterator {
public:
    virtual ~IndexIterator() = default;

    virtual bool Valid() const = 0;
    virtual std::string_view key() const = 0;  // key_length bytes
    virtual uint32_t recno() const = 0;

    virtual Status SeekToFirst() = 0;
    // First entry whose key is >= key; a key shorter than key_length compares as a prefix, so
    // Seek("Read") lands on the first key beginning with "Read" when there is one.
    virtual Status Seek(std::string_view key) = 0;
    // First entry >= (key, recno).
    virtual Status Seek(std::string_view key, uint32_t recno) = 0;
    virtual Status Next() = 0;
};

class CompoundIndex {
public:
    virtual ~CompoundIndex() = default;

    // Writes a new index file at path holding the given tags, each with its entries (in any
    // order; sorted here). Replaces the file through a temporary and a rename, both synced.
    static Status Build(const std::string& path, const std::vector<TagDefinition>& tags,
                        std::vector<std::vector<IndexEntry>> entries_per_tag,
                        Env& env = Env::Default());

    // Opens an existing file; reads the headers only. A malformed file gives Corruption. The
    // file is read and written through env, which must outlive the index.
    static Status Open(const std::string& path, std::unique_ptr<CompoundIndex>* index,
                       Env& env = Env::Default());

    virtual const std::vector<TagDefinition>& tags() const = 0;
    virtual int FindTag(std::string_view name) const = 0;  // -1 when absent (case-insensitive)

    // Adds an entry. InvalidArgument for a bad argument or an entry already present; with
    // deferred inserts (below) an entry already present is reported by the call that applies
    // the queue instead.
    virtual Status Insert(int tag, std::string_view key, uint32_t recno) = 0;
    virtual Status Erase(int tag, std::string_view key, uint32_t recno) = 0;  // NotFound if absent

    virtual std::unique_ptr<IndexIterator> NewIterator(int tag) = 0;

    // Writes every changed page and header; the file is then a valid index of what was inserted.
    virtual Status Flush() = 0;

    // Pages (512 bytes each) kept in memory, 32768 unless set (at least 16); beyond it changed
    // pages are written back early, so memory stays bounded however long an append runs.
    virtual void SetCachePages(size_t /*pages*/) {}

    // Queues inserts, up to about budget bytes of keys, and applies them per tag in key order:
    // before the tag is walked, searched or erased from, on Flush and Check, and when the
    // queue is full. A long run of appends then touches each leaf once per queue instead of
    // once per entry. 0 (the default) inserts at once.
    virtual void DeferInserts(size_t /*budget*/) {}

    // Structural check of every tag: page kinds, bounds, key order, interior keys equal to the
    // last entry of their child, leaf chain links, free list. Corruption with a description.
    virtual Status Check() = 0;
};

}  // namespace zenolt::cdx
