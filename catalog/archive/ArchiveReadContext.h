#pragma once
// What every format reader is given: the bytes, the name for messages, where the entries go,
// and the bound on how many one archive may yield.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalog/archive/TArchiveObject.h"
#include "platform/ByteSource.h"

namespace zenolt {

class MessageService;

class ArchiveReadContext {
public:
    // More entries than this from one archive are taken for a damaged count or chain: the
    // reader stops there with what it has. (A real archive this large would not fit the
    // catalogue's 2 GiB table anyway.)
    static constexpr size_t kMaxEntries = size_t(1) << 20;

    ArchiveReadContext(ByteSource& source, std::string display_name, MessageService* messages,
                       std::vector<TArchiveObject>* list)
        : source_(source),
          display_name_(std::move(display_name)),
          messages_(messages),
          list_(list) {}

    ByteSource& source() { return source_; }
    uint64_t size() const { return source_.size(); }

    // Appends an entry; false once the archive has given kMaxEntries, and the reader stops.
    bool Add(TArchiveObject entry) {
        if (added_ >= kMaxEntries) return false;
        list_->push_back(std::move(entry));
        ++added_;
        return true;
    }
    size_t added() const { return added_; }

    // Reads up to n bytes at pos into out (resized to what was read); true when all n came.
    bool Read(uint64_t pos, size_t n, std::string* out) {
        out->resize(n);
        out->resize(source_.ReadAt(pos, n, reinterpret_cast<uint8_t*>(out->data())));
        return out->size() == n;
    }

    // "<name> is corrupted, not all file info available", caption "File Error".
    void ReportCorrupted();

private:
    ByteSource& source_;
    std::string display_name_;
    MessageService* messages_;
    std::vector<TArchiveObject>* list_;
    size_t added_ = 0;
};

}  // namespace zenolt
