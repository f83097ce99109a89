#pragma once
// Forward cursor over one tag. Holds a decoded copy of its current leaf, so the page cache may
// evict that page meanwhile.

#include <cstdint>
#include <string_view>

#include "store/cdx/CdxNode.h"
#include "store/cdx/CompoundIndex.h"
#include "store/cdx/TagTree.h"

namespace zenolt::cdx {

class CdxIterator : public IndexIterator {
public:
    CdxIterator(PageCache* cache, TagState* tag) : cache_(cache), tag_(tag) {}

    bool Valid() const override { return valid_; }
    std::string_view key() const override { return leaf_.key(pos_); }
    uint32_t recno() const override { return leaf_.recnos[pos_]; }

    Status SeekToFirst() override;
    Status Seek(std::string_view key) override;
    Status Seek(std::string_view key, uint32_t recno) override;
    Status Next() override;

private:
    Status SeekPadded(std::string_view key, uint32_t recno);

    PageCache* cache_;
    TagState* tag_;
    CdxNode leaf_;
    size_t pos_ = 0;
    bool valid_ = false;
    uint64_t steps_ = 0;  // leaves walked since the last seek, against loops in the chain
};

}  // namespace zenolt::cdx
