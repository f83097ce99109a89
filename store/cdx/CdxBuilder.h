#pragma once
// Bulk loading: writes a whole compound index file from sorted entries, leaves filled in order,
// then each interior level above them, every page written once and in file order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"
#include "store/cdx/CdxNode.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt::cdx {

class CdxBuilder {
public:
    // Writes into file (empty), in large blocks; file must outlive the builder.
    explicit CdxBuilder(RandomRWFile& file) : file_(file), path_(file.path()) {}

    Status Write(const std::vector<TagDefinition>& tags,
                 std::vector<std::vector<IndexEntry>>* entries_per_tag);

private:
    // One level of the tree under construction: pages are written one behind, so the last page
    // of a level learns it has no right sibling, and a lone page that it is the root.
    class LevelWriter;

    Status WriteTag(const TagDefinition& tag, const std::vector<IndexEntry>& entries,
                    uint32_t* root);
    Status PutPage(const CdxNode& node);
    Status PutBytes(const uint8_t* data, size_t n);
    Status FlushBuffer();
    Status WriteAt(uint64_t offset, const uint8_t* data, size_t n);

    RandomRWFile& file_;
    std::string path_;
    std::string buffer_;
    uint64_t buffer_start_ = 0;
    uint64_t end_ = 0;  // offset of the next byte appended
};

}  // namespace zenolt::cdx
