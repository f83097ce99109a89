#pragma once
// The B-tree of one tag (or of the tag directory) inside a compound index file: search, insert
// with page splits and root growth, erase with removal of emptied pages and root shrinking, and a
// structural check. Works on decoded CdxNodes and stores them back into the PageCache.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/Status.h"
#include "store/cdx/CdxFormat.h"
#include "store/cdx/CdxNode.h"
#include "store/cdx/CompoundIndex.h"
#include "store/cdx/PageCache.h"

namespace zenolt::cdx {

// What the header of a tag (or the compound header) holds that the tree needs.
struct TagState {
    TagDefinition def;
    uint32_t header_offset = 0;
    uint32_t root = 0;
    uint32_t free_head = 0;  // 0 when the free list is empty
    uint8_t options = 0;
    bool header_dirty = false;
};

// An entry to insert; key has the tag's key length.
struct KeyedRecord {
    std::string_view key;
    uint32_t recno;
};

// A tree object may live as long as its index: it remembers the leaf its last insert decoded.
class TagTree {
public:
    TagTree(PageCache* cache, TagState* tag) : cache_(cache), tag_(tag) {}

    Status Insert(std::string_view key, uint32_t recno);
    // Inserts entries given in (key, recno) order; the entries that fall into one leaf are
    // merged into it at once, so the leaf is decoded and written once for all of them.
    Status InsertSorted(const std::vector<KeyedRecord>& entries);
    Status Erase(std::string_view key, uint32_t recno);
    // The leaf holding the first entry >= (key, recno) and its position there; *found false at
    // the end of the tag. key has key_length bytes.
    Status Seek(std::string_view key, uint32_t recno, CdxNode* leaf, size_t* pos, bool* found);
    // Steps to the next leaf through the right link; *found false after the last leaf.
    Status NextLeaf(CdxNode* leaf, bool* found);

    // Checks the whole tree; pages reached are added to seen (shared between the tags of a file,
    // so that a page claimed twice is caught).
    Status Check(std::unordered_set<uint32_t>* seen);

    Status Load(uint32_t offset, CdxNode* node);

private:
    struct Level {
        uint32_t offset;  // interior page
        size_t index;     // entry whose child the walk took
    };

    Status Descend(std::string_view key, uint32_t recno, std::vector<Level>* path, CdxNode* leaf);
    // Descends through the interior pages only; *leaf_offset is the leaf reached.
    Status DescendToLeaf(std::string_view key, uint32_t recno, std::vector<Level>* path,
                         uint32_t* leaf_offset);
    // Decodes the leaf page into last_leaf_ unless last_leaf_ already holds its bytes.
    Status LoadLastLeaf(const Page& page);
    // Descends to the leaf for (key, recno) and makes it last_leaf_; *page is its page.
    Status ReachLeaf(std::string_view key, uint32_t recno, std::vector<Level>* path, Page** page);
    // Inserts into the leaf ReachLeaf reached.
    Status InsertIntoLeaf(std::vector<Level>* path, Page* page, std::string_view key,
                          uint32_t recno);
    // The last entry of child became (key, recno): rewrites the entries above it in place.
    Status UpdateLastEntry(std::vector<Level>* path, uint32_t child, std::string_view key,
                           uint32_t recno);
    Status Store(const CdxNode& node);
    // Stores node when it fits in its page; *stored false otherwise.
    Status TryStore(const CdxNode& node, bool* stored);
    // Loads the parent of child from the path (the last level, popped).
    Status LoadParent(std::vector<Level>* path, uint32_t child, CdxNode* parent, size_t* index);
    Status Allocate(CdxNode* node);
    Status Free(uint32_t offset);
    // Stores node, splitting it when it does not fit, and brings the entries of its ancestors up
    // to date. cut: where a split should cut (0: in the middle), see RunCut.
    Status Settle(std::vector<Level>* path, CdxNode node, size_t cut);
    // Settles a changed leaf; when it still fits its page, keeps it as last_leaf_.
    Status StoreLeaf(std::vector<Level>* path, CdxNode leaf, size_t cut);
    static size_t RunCut(size_t last_new, size_t n);
    Status Split(CdxNode* node, size_t cut, std::vector<CdxNode>* parts);
    // Removes an emptied page from its level and its parent's entry.
    Status RemoveEmpty(std::vector<Level>* path, CdxNode node);
    Status ShrinkRoot();
    Status CheckNode(uint32_t offset, int depth, bool is_root, std::unordered_set<uint32_t>* seen,
                     struct CheckState* state, std::string* last_key, uint32_t* last_recno);
    Status Bad(const std::string& what) const;

    PageCache* cache_;
    TagState* tag_;
    // The leaf the last insert decoded and the page bytes it was decoded from: a run of inserts
    // into one leaf (the records of one disk) decodes it once. Good while the page holds
    // exactly these bytes, whoever changed it.
    CdxNode last_leaf_;
    uint8_t last_page_[kPageSize] = {};
    size_t last_key_start_ = kPageSize;  // where last_page_'s key bytes begin
    bool have_last_leaf_ = false;
};

}  // namespace zenolt::cdx
