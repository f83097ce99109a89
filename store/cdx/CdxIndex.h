#pragma once
// The CompoundIndex over a file: the compound header and tag headers read at open, pages
// through the PageCache on demand.

#include <memory>
#include <string>
#include <vector>

#include "store/cdx/CompoundIndex.h"
#include "store/cdx/InsertQueue.h"
#include "store/cdx/PageCache.h"
#include "store/cdx/TagTree.h"

namespace zenolt::cdx {

class CdxIndex : public CompoundIndex {
public:
    CdxIndex() = default;
    ~CdxIndex() override;

    Status OpenFile(const std::string& path, Env& env);
    void SetCachePages(size_t pages) override;
    void DeferInserts(size_t budget) override;

    const std::vector<TagDefinition>& tags() const override { return defs_; }
    int FindTag(std::string_view name) const override;
    Status Insert(int tag, std::string_view key, uint32_t recno) override;
    Status Erase(int tag, std::string_view key, uint32_t recno) override;
    std::unique_ptr<IndexIterator> NewIterator(int tag) override;
    Status Flush() override;
    Status Check() override;

private:
    Status ReadHeader(uint32_t offset, bool directory, TagState* state);
    Status ReadDirectory();
    Status CheckArgs(int tag, std::string_view key, uint32_t recno) const;

    // unique_ptr keeps TagState addresses stable for the iterators.
    PageCache cache_;
    TagState directory_;
    std::vector<std::unique_ptr<TagState>> states_;
    std::vector<TagDefinition> defs_;
    std::vector<TagTree> trees_;          // one per tag, for its changes
    std::unique_ptr<InsertQueue> queue_;  // every insert goes through it
};

}  // namespace zenolt::cdx
