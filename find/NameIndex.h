#pragma once
// The name index of a catalogue (format: find/NameIndexFormat.h): loaded by mapping the file,
// or built from the Files table through a reading handle and saved beside the tables.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/NameIndexFormat.h"
#include "platform/Status.h"

namespace zenolt {

class CatalogueReader;

namespace find {

// The stamp of the table at path; NotFound or IoError when it cannot be read.
Status StampTable(const std::string& path, TableStamp* stamp);

class NameIndex {
public:
    NameIndex();
    ~NameIndex();
    NameIndex(NameIndex&&) noexcept;
    NameIndex& operator=(NameIndex&&) noexcept;

    // The index file at path when it describes the table with this stamp and is not racy;
    // false (nothing loaded) otherwise: missing, stale, damaged.
    bool Load(const std::string& path, const TableStamp& stamp);

    // Built from every record of the reader's Files table; stamp is the table's, taken before
    // the records are read (under the reader's lock).
    static NameIndex Build(CatalogueReader& reader, const TableStamp& stamp);

    // An index from bytes, checked as a loaded one is but without a stamp to compare (fuzzing).
    bool Adopt(std::string bytes);

    // Written to path through a temporary file renamed over it.
    Status Save(const std::string& path) const;

    bool loaded() const { return data_ != nullptr; }
    uint32_t size() const { return count_; }
    const char* names_begin() const { return names_; }
    const char* names_end() const { return names_ + names_bytes_; }
    // The entry whose name holds the byte at p (a position inside the names), searching from
    // hint on (the entry of an earlier position).
    uint32_t EntryAt(const char* p, uint32_t hint = 0) const;

    uint8_t kind(uint32_t i) const {  // 0 for a damaged offset
        return offset_[i] < names_bytes_ ? uint8_t(names_[offset_[i]]) : 0;
    }
    std::string_view name(uint32_t i) const;  // folded
    uint32_t recno(uint32_t i) const { return recno_[i]; }
    uint32_t owner(uint32_t i) const { return owner_[i]; }
    uint32_t disk(uint32_t i) const { return disk_[i]; }
    int64_t file_size(uint32_t i) const { return size_[i]; }
    uint32_t date(uint32_t i) const { return date_[i]; }
    uint32_t disk_count() const { return uint32_t(disks_.size()); }
    const std::string& disk_title(uint32_t d) const;  // empty for a bad number
    bool racy() const { return racy_; }

    // The byte ranges of names that may hold needle (at least 3 bytes; shorter ones: the whole
    // names section), in order, adjacent blocks merged. Each range starts at an entry's kind
    // byte and ends after a NUL.
    std::vector<std::pair<const char*, const char*>> RangesFor(std::string_view needle) const;

private:
    bool Attach(const char* data, size_t bytes, const TableStamp* want);

    std::string owned_;    // a built index
    void* map_ = nullptr;  // a loaded one
    size_t map_bytes_ = 0;
    const char* data_ = nullptr;
    bool racy_ = false;
    uint32_t count_ = 0;
    const char* names_ = nullptr;
    uint64_t names_bytes_ = 0;
    const uint32_t* offset_ = nullptr;
    const uint32_t* recno_ = nullptr;
    const uint32_t* owner_ = nullptr;
    const uint32_t* disk_ = nullptr;
    const int64_t* size_ = nullptr;
    const uint32_t* date_ = nullptr;
    const uint64_t* filter_ = nullptr;  // kFilterRows rows of filter_words_ words
    uint64_t filter_words_ = 0;
    std::vector<std::string> disks_;
};

}  // namespace find
}  // namespace zenolt
