/*
 * Keeps one tag's B-tree in the page cache. Interior pages are searched in place as fixed-width
 * entries (key, big-endian record number, big-endian child offset); leaves are decoded into
 * CdxNode, changed, and encoded back. Insert, InsertSorted and Erase walk down, recording a path
 * of (page, entry index) levels. Settle then stores a node and climbs that path, splitting
 * overfull nodes and keeping each interior key equal to the last entry of its child. RemoveEmpty
 * and ShrinkRoot take out emptied pages and one-child roots. The tag's root, free-list head and
 * header_dirty flag are shared through tag_. last_leaf_, last_page_ and last_key_start_ hold the
 * most recently decoded leaf, reused only while its page bytes are unchanged.
 */
#include "store/cdx/TagTree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/Coding.h"
#include "store/cdx/CdxFormat.h"

namespace zenolt::cdx {

namespace {

// Free-list ends are 0 (or all ones); sibling links end only in all ones, so a zeroed link
// is caught instead of quietly ending a walk.
bool IsNone(uint32_t offset) { return offset == 0 || offset == kNoPage; }
bool NoSibling(uint32_t offset) { return offset == kNoPage; }

}  // namespace

// Gathered by CheckNode. Per depth, it lists every page in the order the walk meets it (left to
// right) with its sibling links, for Check to compare. It also holds the depth of the first leaf,
// and the last leaf entry seen, so key order is checked across leaf boundaries.
struct CheckState {
    struct Link {
        uint32_t offset;
        uint32_t left;
        uint32_t right;
    };
    std::vector<std::vector<Link>> levels;
    int leaf_depth = -1;
    bool have_prev = false;
    std::string prev_key;
    uint32_t prev_recno = 0;
};

// Every tree error names the file and the tag before what went wrong.
Status TagTree::Bad(const std::string& what) const {
    return Status::Corruption(cache_->path() + ", tag " + tag_->def.name + ": " + what);
}

Status TagTree::Load(uint32_t offset, CdxNode* node) {
    Page* page = nullptr;
    Status s = cache_->Get(offset, &page);
    // Cache errors and decoding errors are both reported as Corruption of this tag.
    if (!s.ok()) return Bad(s.message());
    s = DecodeNode(page->data, offset, tag_->def.key_length, node);
    if (!s.ok()) return Bad(s.message());
    return Status::Ok();
}

Status TagTree::TryStore(const CdxNode& node, bool* stored) {
    // Encoded into a buffer first: EncodeNode leaves its output undefined when the node does not
    // fit, so a failed attempt must not touch the cached page.
    uint8_t buffer[kPageSize];
    *stored = EncodeNode(node, buffer);
    if (!*stored) return Status::Ok();
    Page* page = nullptr;
    Status s = cache_->Get(node.offset, &page);
    if (!s.ok()) return s;
    std::memcpy(page->data, buffer, kPageSize);
    cache_->MarkDirty(page);
    return Status::Ok();
}

// For nodes that must fit, such as sibling-link changes, a new root and split parts; an overfull
// one is an internal error.
Status TagTree::Store(const CdxNode& node) {
    bool stored = false;
    Status s = TryStore(node, &stored);
    if (s.ok() && !stored) {
        return Bad("internal: page " + std::to_string(node.offset) + " overfull");
    }
    return s;
}

Status TagTree::LoadParent(std::vector<Level>* path, uint32_t child, CdxNode* parent,
                           size_t* index) {
    // Pops the level, so the path then ends at the parent's parent. It also checks that the
    // recorded entry still names child; a mismatch means the tree changed since the descent.
    Level up = path->back();
    path->pop_back();
    Status s = Load(up.offset, parent);
    if (!s.ok()) return s;
    if (parent->leaf || up.index >= parent->size() || parent->children[up.index] != child) {
        return Bad("page " + std::to_string(up.offset) + " changed under a walk");
    }
    *index = up.index;
    return Status::Ok();
}

Status TagTree::Allocate(CdxNode* node) {
    // With no free page, the file grows by one zeroed, dirty page.
    if (IsNone(tag_->free_head)) {
        Page* page = nullptr;
        Status s = cache_->Append(&page);
        if (s.ok()) node->offset = page->offset;
        return s;
    }
    uint32_t offset = tag_->free_head;
    Page* page = nullptr;
    Status s = cache_->Get(offset, &page);
    if (!s.ok()) return Bad("free list: " + s.message());
    // A free page holds the next free offset in its first four bytes, little-endian, as Free
    // writes it.
    uint32_t next = DecodeLE32(page->data);
    if (!IsNone(next) && !cache_->ValidPage(next)) {
        return Bad("free list page " + std::to_string(offset) + " links to offset " +
                   std::to_string(next));
    }
    // Either end mark is stored as 0.
    tag_->free_head = IsNone(next) ? 0 : next;
    tag_->header_dirty = true;
    node->offset = offset;
    return Status::Ok();
}

Status TagTree::Free(uint32_t offset) {
    Page* page = nullptr;
    Status s = cache_->Get(offset, &page);
    if (!s.ok()) return s;
    // The page is zeroed, then linked in at the head, so the page freed last is reused first.
    std::memset(page->data, 0, kPageSize);
    EncodeLE32(page->data, tag_->free_head);
    cache_->MarkDirty(page);
    tag_->free_head = offset;
    tag_->header_dirty = true;
    return Status::Ok();
}

Status TagTree::DescendToLeaf(std::string_view key, uint32_t recno, std::vector<Level>* path,
                              uint32_t* leaf_offset) {
    const uint16_t key_length = tag_->def.key_length;
    const size_t entry = key_length + 8u;
    uint32_t offset = tag_->root;
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        Page* page = nullptr;
        Status s = cache_->Get(offset, &page);
        if (!s.ok()) return Bad(s.message());
        const uint8_t* p = page->data;
        // An attribute above 3, or one with the leaf bit, ends the descent here; DecodeNode in
        // Load or LoadLastLeaf then decides whether the page is a valid leaf.
        uint16_t attr = DecodeLE16(p);
        if (attr > 3 || (attr & kAttrLeaf) != 0) {
            *leaf_offset = offset;  // a bad attribute is reported by the leaf's decoding
            return Status::Ok();
        }
        // Interior pages are searched in place: fixed-width entries, no decoding.
        size_t n = DecodeLE16(p + 2);
        if (n == 0) return Bad("interior page " + std::to_string(offset) + " is empty");
        if (n > InteriorCapacity(key_length)) {
            return Bad("page " + std::to_string(offset) + ": " + std::to_string(n) +
                       " interior entries do not fit in a page");
        }
        // Binary search for the first entry >= (key, recno). Past the last entry, the last child
        // is taken, so keys above the tag's largest lead to its last leaf. Example: with entries
        // ending in keys B, D and F, key E gives index 2, and key G gives lo 3, which is clamped
        // to 2.
        size_t lo = 0;
        size_t hi = n;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            const uint8_t* e = p + kInteriorHeader + mid * entry;
            std::string_view k(reinterpret_cast<const char*>(e), key_length);
            if (CompareEntry(k, DecodeBE32(e + key_length), key, recno) < 0) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        size_t index = std::min(lo, n - 1);
        // The index is recorded so that Settle and UpdateLastEntry can find this entry again from
        // the child.
        path->push_back({offset, index});
        offset = DecodeBE32(p + kInteriorHeader + index * entry + key_length + 4);
    }
    return Bad("more than " + std::to_string(kMaxDepth) + " levels (a loop in the child links)");
}

Status TagTree::Descend(std::string_view key, uint32_t recno, std::vector<Level>* path,
                        CdxNode* leaf) {
    uint32_t offset = 0;
    Status s = DescendToLeaf(key, recno, path, &offset);
    if (!s.ok()) return s;
    return Load(offset, leaf);
}

Status TagTree::LoadLastLeaf(const Page& page) {
    // The memcmp catches any change made to the page since it was decoded (by Settle, Erase or a
    // split), so the decoded copy is never trusted on the flag alone.
    if (have_last_leaf_ && last_leaf_.offset == page.offset &&
        std::memcmp(last_page_, page.data, kPageSize) == 0) {
        return Status::Ok();
    }
    have_last_leaf_ = false;
    Status s =
        DecodeNode(page.data, page.offset, tag_->def.key_length, &last_leaf_, &last_key_start_);
    if (!s.ok()) return Bad(s.message());
    std::memcpy(last_page_, page.data, kPageSize);
    have_last_leaf_ = true;
    return Status::Ok();
}

Status TagTree::UpdateLastEntry(std::vector<Level>* path, uint32_t child, std::string_view key,
                                uint32_t recno) {
    const uint16_t key_length = tag_->def.key_length;
    const size_t entry = key_length + 8u;
    // Climbs the path, rewriting the entry that names child with the child's new last entry. It
    // stops when an entry is already equal or is not the last of its page.
    while (!path->empty()) {
        Level up = path->back();
        path->pop_back();
        Page* page = nullptr;
        Status s = cache_->Get(up.offset, &page);
        if (!s.ok()) return Bad(s.message());
        uint8_t* p = page->data;
        size_t n = DecodeLE16(p + 2);
        uint8_t* e = p + kInteriorHeader + up.index * entry;
        if ((DecodeLE16(p) & kAttrLeaf) != 0 || up.index >= n ||
            DecodeBE32(e + key_length + 4) != child) {
            return Bad("page " + std::to_string(up.offset) + " changed under a walk");
        }
        // Already equal: with the tree consistent, nothing above needs changing.
        if (std::memcmp(e, key.data(), key_length) == 0 && DecodeBE32(e + key_length) == recno) {
            return Status::Ok();
        }
        std::memcpy(e, key.data(), key_length);
        EncodeBE32(e + key_length, recno);
        cache_->MarkDirty(page);
        // Only a page's last entry is its parent's key.
        if (up.index + 1 != n) return Status::Ok();
        child = up.offset;
    }
    return Status::Ok();
}

Status TagTree::Seek(std::string_view key, uint32_t recno, CdxNode* leaf, size_t* pos,
                     bool* found) {
    std::vector<Level> path;
    Status s = Descend(key, recno, &path, leaf);
    if (!s.ok()) return s;
    *pos = leaf->LowerBound(key, recno);
    *found = true;
    uint64_t steps = 0;
    // An empty leaf, or a key above everything in this leaf, moves on along the right links. The
    // steps are capped at the file's page count, so a looping chain is reported instead of
    // followed forever.
    while (*found && *pos >= leaf->size()) {
        if (++steps > cache_->page_count()) return Bad("the leaf chain loops");
        s = NextLeaf(leaf, found);
        if (!s.ok()) return s;
        *pos = 0;
    }
    return Status::Ok();
}

Status TagTree::NextLeaf(CdxNode* leaf, bool* found) {
    if (NoSibling(leaf->right)) {
        *found = false;
        return Status::Ok();
    }
    uint32_t from = leaf->offset;
    Status s = Load(leaf->right, leaf);
    if (!s.ok()) return s;
    // A right link that reaches an interior page is reported instead of walked.
    if (!leaf->leaf) {
        return Bad("leaf " + std::to_string(from) + " links to interior page " +
                   std::to_string(leaf->offset));
    }
    *found = true;
    return Status::Ok();
}

Status TagTree::ReachLeaf(std::string_view key, uint32_t recno, std::vector<Level>* path,
                          Page** page) {
    uint32_t offset = 0;
    Status s = DescendToLeaf(key, recno, path, &offset);
    if (!s.ok()) return s;
    s = cache_->Get(offset, page);
    if (!s.ok()) return Bad(s.message());
    // Leaves the leaf decoded in last_leaf_, which InsertIntoLeaf and InsertSorted then read.
    return LoadLastLeaf(**page);
}

Status TagTree::Insert(std::string_view key, uint32_t recno) {
    std::vector<Level> path;
    Page* page = nullptr;
    Status s = ReachLeaf(key, recno, &path, &page);
    if (!s.ok()) return s;
    return InsertIntoLeaf(&path, page, key, recno);
}

Status TagTree::InsertIntoLeaf(std::vector<Level>* path_in, Page* page, std::string_view key,
                               uint32_t recno) {
    std::vector<Level>& path = *path_in;
    const uint32_t offset = page->offset;
    size_t pos = last_leaf_.LowerBound(key, recno);
    // Entries are unique per (key, recno), so an equal entry at the insertion point means the
    // entry is already present.
    if (pos < last_leaf_.size() &&
        CompareEntry(last_leaf_.key(pos), last_leaf_.recnos[pos], key, recno) == 0) {
        return Status::InvalidArgument("record " + std::to_string(recno) + " is already in tag " +
                                       tag_->def.name + " with this key");
    }
    // The fast path needs a non-empty leaf and a position at its end. AppendToLeafPage may still
    // refuse, and the page is then laid out anew below. The decoded copy and last_page_ are
    // updated to match the page, so the next call reuses them.
    if (pos == last_leaf_.size() && pos > 0 &&
        AppendToLeafPage(page->data, &last_key_start_, last_leaf_.key(pos - 1), key, recno)) {
        // The common case of a run of appends: one entry written, nothing re-encoded.
        cache_->MarkDirty(page);
        std::memcpy(last_page_, page->data, kPageSize);
        last_leaf_.Insert(pos, key, recno, 0);
        return UpdateLastEntry(&path, offset, key, recno);
    }
    Status s;
    // The page is laid out anew below: the decoded leaf becomes the working copy.
    CdxNode leaf = std::move(last_leaf_);
    have_last_leaf_ = false;
    last_leaf_ = CdxNode{};
    if (pos == 0 && !path.empty() && path.back().index > 0) {
        // The entry falls between this leaf and the one before it under the same parent: it
        // goes to the end of that one while it has room, so that a run of entries inserted
        // at one place (the records of a new disk) fills pages instead of splitting them.
        CdxNode parent;
        s = Load(path.back().offset, &parent);
        if (!s.ok()) return s;
        size_t index = path.back().index;
        // children[index - 1] == leaf.left proves the left sibling hangs under the same parent, so
        // only that parent's entry index - 1 changes.
        if (!parent.leaf && index < parent.size() && parent.children[index - 1] == leaf.left) {
            CdxNode left;
            s = Load(leaf.left, &left);
            if (!s.ok()) return s;
            if (left.leaf && left.size() > 0 &&
                CompareEntry(left.key(left.size() - 1), left.recnos.back(), key, recno) < 0) {
                left.Insert(left.size(), key, recno, 0);
                if (Fits(left)) {
                    // The path now names the left leaf's entry, so Settle refreshes that parent
                    // key with the new last entry.
                    path.back().index = index - 1;
                    return Settle(&path, std::move(left), 0);
                }
            }
        }
    }
    // An entry that ends its leaf, or follows an equal key, continues a run: a split cuts right
    // there, so the pages the run leaves behind stay full.
    const bool run = pos == leaf.size() || (pos > 0 && leaf.key(pos - 1) == key);
    leaf.Insert(pos, key, recno, 0);
    // A run cuts right after the new entry; any other insert leaves cut 0, and Split cuts near the
    // middle. Example: a leaf of 40 entries gets one at its end, so pos is 40, n is 41 and cut is
    // 40. The old 40 entries stay together, and the new page starts with the new entry.
    const size_t cut = run ? RunCut(pos, leaf.size()) : 0;
    return StoreLeaf(&path, std::move(leaf), cut);
}

Status TagTree::StoreLeaf(std::vector<Level>* path, CdxNode leaf, size_t cut) {
    uint8_t buffer[kPageSize];
    size_t key_start = 0;
    // Too large for one page: Settle tries the store again and splits.
    if (!EncodeNode(leaf, buffer, &key_start)) return Settle(path, std::move(leaf), cut);
    Page* page = nullptr;
    Status s = cache_->Get(leaf.offset, &page);
    if (!s.ok()) return Bad(s.message());
    std::memcpy(page->data, buffer, kPageSize);
    cache_->MarkDirty(page);
    // Still one page: keep it decoded for the next insert, which often lands beside this one.
    std::memcpy(last_page_, buffer, kPageSize);
    last_leaf_ = std::move(leaf);
    last_key_start_ = key_start;
    have_last_leaf_ = true;
    const size_t n = last_leaf_.size();
    // With no entries there is no last entry to copy upward.
    if (n == 0) return Status::Ok();
    return UpdateLastEntry(path, last_leaf_.offset, last_leaf_.key(n - 1),
                           last_leaf_.recnos[n - 1]);
}

Status TagTree::InsertSorted(const std::vector<KeyedRecord>& entries) {
    // At most this many entries are merged into one leaf at a time, so that a merged node
    // stays a few pages long and its split stays cheap.
    constexpr size_t kMaxMerge = 64;
    // entries must be sorted by (key, recno). Each round takes the leaf of entries[i] and puts
    // entries[i..end) into it together. On an error, the entries of earlier rounds stay inserted.
    size_t i = 0;
    while (i < entries.size()) {
        const KeyedRecord& first = entries[i];
        std::vector<Level> path;
        Page* page = nullptr;
        Status s = ReachLeaf(first.key, first.recno, &path, &page);
        if (!s.ok()) return s;
        const size_t m = last_leaf_.size();
        // Past the last entry of the tag: appends, with their own fast path and page filling.
        if (m == 0 || CompareEntry(first.key, first.recno, last_leaf_.key(m - 1),
                                   last_leaf_.recnos[m - 1]) > 0) {
            s = InsertIntoLeaf(&path, page, first.key, first.recno);
            if (!s.ok()) return s;
            ++i;
            continue;
        }
        // Every following entry up to this leaf's last one descends to this leaf too.
        size_t end = i + 1;
        // Entries up to this leaf's last one belong to this leaf, since a descent for each of them
        // reaches it; later entries wait for their own round.
        while (end < entries.size() && end - i < kMaxMerge &&
               CompareEntry(entries[end].key, entries[end].recno, last_leaf_.key(m - 1),
                            last_leaf_.recnos[m - 1]) <= 0) {
            ++end;
        }
        // Sorted input puts repeated entries next to each other, so comparing neighbours finds
        // every repeat.
        for (size_t b = i + 1; b < end; ++b) {
            if (CompareEntry(entries[b - 1].key, entries[b - 1].recno, entries[b].key,
                             entries[b].recno) == 0) {
                return Status::InvalidArgument("record " + std::to_string(entries[b].recno) +
                                               " is given twice for tag " + tag_->def.name);
            }
        }
        CdxNode merged;
        merged.offset = last_leaf_.offset;
        merged.leaf = true;
        merged.root = last_leaf_.root;
        merged.left = last_leaf_.left;
        merged.right = last_leaf_.right;
        merged.key_length = last_leaf_.key_length;
        merged.keys.reserve((m + end - i) * merged.key_length);
        merged.recnos.reserve(m + end - i);
        size_t a = 0;
        size_t b = i;
        // A two-way merge of the leaf's m entries with the batch; c == 0 means the batch repeats
        // an entry already in the leaf.
        while (a < m || b < end) {
            int c = a == m     ? 1
                    : b == end ? -1
                               : CompareEntry(last_leaf_.key(a), last_leaf_.recnos[a],
                                              entries[b].key, entries[b].recno);
            if (c == 0) {
                return Status::InvalidArgument("record " + std::to_string(entries[b].recno) +
                                               " is already in tag " + tag_->def.name +
                                               " with this key");
            }
            if (c < 0) {
                merged.keys.append(last_leaf_.key(a));
                merged.recnos.push_back(last_leaf_.recnos[a]);
                ++a;
            } else {
                merged.keys.append(entries[b].key);
                merged.recnos.push_back(entries[b].recno);
                ++b;
            }
        }
        // last_leaf_ no longer matches what will be stored; StoreLeaf sets it again if the merged
        // node fits one page.
        have_last_leaf_ = false;
        // With cut 0, an overfull merged node is split near its middle.
        s = StoreLeaf(&path, std::move(merged), 0);
        if (!s.ok()) return s;
        i = end;
    }
    return Status::Ok();
}

// Example: with n = 41 and the last new entry at 10, this gives cut 11. With the last new entry at
// 40, the end, it gives 40, so the final part holds just that entry.
size_t TagTree::RunCut(size_t last_new, size_t n) {
    // After the new entries, or before the last one when it ends the page.
    return last_new + 1 < n ? last_new + 1 : n - 1;
}

Status TagTree::Split(CdxNode* node, size_t cut, std::vector<CdxNode>* parts) {
    const size_t n = node->size();
    // Both sides of a cut must fit a page of their own.
    auto fits_split = [&](size_t at) { return Fits(*node, 0, at) && Fits(*node, at, n); };
    // Cut points: the run's cut when there is one, else the middle, then outwards from it.
    size_t at = 0;
    if (cut >= 1 && cut < n && fits_split(cut)) {
        at = cut;
    } else {
        // Example: n = 9 tries 4, then 3 and 5, then 2 and 6, and so on. at stays 0 when no cut
        // works, since 0 is never a valid cut.
        for (size_t d = 0; d < n && at == 0; ++d) {
            size_t lo = n / 2 >= d ? n / 2 - d : 0;
            size_t hi = n / 2 + d;
            if (lo >= 1 && lo < n && fits_split(lo)) at = lo;
            if (at == 0 && hi >= 1 && hi < n && fits_split(hi)) at = hi;
        }
    }
    std::vector<std::pair<size_t, size_t>> ranges;  // [begin, end) of each part
    if (at != 0) {
        ranges = {{0, at}, {at, n}};
    } else {
        // No two halves fit (long keys with wide record numbers): fill parts greedily.
        size_t begin = 0;
        // Each part takes as many entries as fit, and at least one.
        while (begin < n) {
            size_t end = begin + 1;
            while (end < n && Fits(*node, begin, end + 1)) ++end;
            ranges.push_back({begin, end});
            begin = end;
        }
    }

    parts->clear();
    for (size_t p = 0; p < ranges.size(); ++p) {
        CdxNode part;
        part.leaf = node->leaf;
        part.key_length = node->key_length;
        auto [b, e] = ranges[p];
        part.keys.assign(node->keys, b * node->key_length, (e - b) * node->key_length);
        part.recnos.assign(node->recnos.begin() + std::ptrdiff_t(b),
                           node->recnos.begin() + std::ptrdiff_t(e));
        if (!node->leaf) {
            part.children.assign(node->children.begin() + std::ptrdiff_t(b),
                                 node->children.begin() + std::ptrdiff_t(e));
        }
        // The first part keeps the node's page and left link, so the parent entry that names it
        // stays valid; further parts get new pages chained to the right.
        if (p == 0) {
            part.offset = node->offset;
            part.left = node->left;
        } else {
            Status s = Allocate(&part);
            if (!s.ok()) return s;
            part.left = (*parts)[p - 1].offset;
            (*parts)[p - 1].right = part.offset;
        }
        parts->push_back(std::move(part));
    }
    parts->back().right = node->right;
    // The page to the right of the node must now point back at the last part.
    if (!NoSibling(node->right)) {
        CdxNode neighbour;
        Status s = Load(node->right, &neighbour);
        if (!s.ok()) return s;
        neighbour.left = parts->back().offset;
        s = Store(neighbour);
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

Status TagTree::Settle(std::vector<Level>* path, CdxNode node, size_t cut) {
    for (;;) {
        std::vector<CdxNode> parts;
        bool stored = false;
        Status s = TryStore(node, &stored);
        if (!s.ok()) return s;
        if (stored) {
            parts.push_back(std::move(node));
        } else {
            // Only the root has no parent in the path, so it gets one before the split. Its key is
            // the old root's last entry, as for any child.
            if (node.root) {
                // Root growth: a new root above with one entry for the old one, then split.
                CdxNode root;
                root.leaf = false;
                root.root = true;
                root.key_length = node.key_length;
                s = Allocate(&root);
                if (!s.ok()) return s;
                root.Insert(0, node.key(node.size() - 1), node.recnos.back(), node.offset);
                s = Store(root);
                if (!s.ok()) return s;
                node.root = false;
                tag_->root = root.offset;
                tag_->header_dirty = true;
                path->push_back({root.offset, 0});
            }
            s = Split(&node, cut, &parts);
            if (!s.ok()) return s;
            for (const CdxNode& part : parts) {
                s = Store(part);
                if (!s.ok()) return s;
            }
        }
        // An empty path means the node was the root and was stored whole.
        if (path->empty()) return Status::Ok();

        CdxNode parent;
        size_t index = 0;
        s = LoadParent(path, parts.front().offset, &parent, &index);
        if (!s.ok()) return s;
        bool changed = false;
        const CdxNode& first = parts.front();
        std::string_view first_last = first.key(first.size() - 1);
        // The first part's last entry may have changed (by an insert at the end, an erase of the
        // last entry, or a split), so its parent key is refreshed.
        if (parent.key(index) != first_last || parent.recnos[index] != first.recnos.back()) {
            parent.SetKey(index, first_last, first.recnos.back());
            changed = true;
        }
        // Each further part gets a parent entry right after the first part's, in the same order as
        // the parts.
        for (size_t p = 1; p < parts.size(); ++p) {
            const CdxNode& part = parts[p];
            parent.Insert(index + p, part.key(part.size() - 1), part.recnos.back(), part.offset);
            changed = true;
        }
        // Nothing changed in the parent, so the tree is consistent from here up.
        if (!changed) return Status::Ok();
        // A run keeps cutting after its new entries on the level above too. Example: a split at
        // parent entry 5 into two parts inserts entry 6; a parent of 30 entries then has 31, and
        // its cut is 7.
        if (cut != 0) cut = RunCut(index + parts.size() - 1, parent.size());
        // The parent may now be overfull, so it goes round the loop as the node did.
        node = std::move(parent);
    }
}

Status TagTree::Erase(std::string_view key, uint32_t recno) {
    std::vector<Level> path;
    CdxNode leaf;
    Status s = Descend(key, recno, &path, &leaf);
    if (!s.ok()) return s;
    size_t pos = leaf.LowerBound(key, recno);
    if (pos >= leaf.size() || CompareEntry(leaf.key(pos), leaf.recnos[pos], key, recno) != 0) {
        return Status::NotFound("record " + std::to_string(recno) + " is not in tag " +
                                tag_->def.name + " with this key");
    }
    leaf.Erase(pos);
    // An emptied root stays as an empty page; any other emptied page leaves the tree.
    if (leaf.size() == 0 && !leaf.root) {
        s = RemoveEmpty(&path, std::move(leaf));
    } else {
        s = Settle(&path, std::move(leaf), 0);
    }
    if (!s.ok()) return s;
    // Removing pages may leave a root with a single child; that level is then taken out.
    return ShrinkRoot();
}

Status TagTree::RemoveEmpty(std::vector<Level>* path, CdxNode node) {
    for (;;) {
        // Unlink from the level, then give the page back.
        if (!NoSibling(node.left)) {
            CdxNode left;
            Status s = Load(node.left, &left);
            if (!s.ok()) return s;
            left.right = node.right;
            s = Store(left);
            if (!s.ok()) return s;
        }
        if (!NoSibling(node.right)) {
            CdxNode right;
            Status s = Load(node.right, &right);
            if (!s.ok()) return s;
            right.left = node.left;
            s = Store(right);
            if (!s.ok()) return s;
        }
        Status s = Free(node.offset);
        if (!s.ok()) return s;
        if (path->empty()) return Bad("a non-root page without a parent");

        CdxNode parent;
        size_t index = 0;
        s = LoadParent(path, node.offset, &parent, &index);
        if (!s.ok()) return s;
        parent.Erase(index);
        // The parent still has entries, so Settle refreshes the grandparent's key in case the
        // erased entry was the parent's last.
        if (parent.size() > 0) return Settle(path, std::move(parent), 0);
        if (parent.root) {
            // The tag is empty again: the root becomes an empty leaf.
            parent.leaf = true;
            parent.children.clear();
            return Store(parent);
        }
        // An interior page left with no entries is removed the same way, one level up.
        node = std::move(parent);
    }
}

Status TagTree::ShrinkRoot() {
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        CdxNode root;
        Status s = Load(tag_->root, &root);
        if (!s.ok()) return s;
        if (root.leaf || root.size() != 1) return Status::Ok();
        CdxNode child;
        s = Load(root.children[0], &child);
        if (!s.ok()) return s;
        // The child is now the only page of its level, so its sibling links are cleared.
        child.root = true;
        child.left = kNoPage;
        child.right = kNoPage;
        s = Store(child);
        if (!s.ok()) return s;
        s = Free(root.offset);
        if (!s.ok()) return s;
        tag_->root = child.offset;
        tag_->header_dirty = true;
    }
    return Bad("more than " + std::to_string(kMaxDepth) + " levels (a loop in the child links)");
}

Status TagTree::CheckNode(uint32_t offset, int depth, bool is_root,
                          std::unordered_set<uint32_t>* seen, CheckState* state,
                          std::string* last_key, uint32_t* last_recno) {
    const std::string where = "page " + std::to_string(offset);
    if (depth >= kMaxDepth) return Bad("more than " + std::to_string(kMaxDepth) + " levels");
    // seen may already hold pages of other tags; a page met twice, in this tag or another, is
    // reported.
    if (!seen->insert(offset).second) return Bad(where + " is reached twice");
    CdxNode node;
    Status s = Load(offset, &node);
    if (!s.ok()) return s;
    if (node.root != is_root) {
        return Bad(where + (is_root ? " is the root but lacks the root mark"
                                    : " carries the root mark below the root"));
    }
    // levels grows one depth at a time. Pages are appended left to right because children are
    // walked in entry order.
    if (state->levels.size() <= size_t(depth)) state->levels.resize(size_t(depth) + 1);
    state->levels[size_t(depth)].push_back({offset, node.left, node.right});
    // Only the root may be empty, which means an empty tag.
    if (node.size() == 0 && !is_root) return Bad(where + " has no entries");
    if (!Fits(node)) return Bad(where + " holds more than a page");

    if (node.leaf) {
        if (state->leaf_depth < 0) state->leaf_depth = depth;
        if (state->leaf_depth != depth) return Bad(where + ": leaves at different depths");
        // Order is checked against prev_key, so a break between two neighbouring leaves is caught
        // as well.
        for (size_t i = 0; i < node.size(); ++i) {
            if (state->have_prev && CompareEntry(state->prev_key, state->prev_recno, node.key(i),
                                                 node.recnos[i]) >= 0) {
                return Bad(where + ": entry " + std::to_string(i) + " (record " +
                           std::to_string(node.recnos[i]) + ") is out of key order");
            }
            state->have_prev = true;
            state->prev_key.assign(node.key(i));
            state->prev_recno = node.recnos[i];
        }
    } else {
        for (size_t i = 0; i < node.size(); ++i) {
            std::string child_key;
            uint32_t child_recno = 0;
            s = CheckNode(node.children[i], depth + 1, false, seen, state, &child_key,
                          &child_recno);
            if (!s.ok()) return s;
            // The child's last entry comes back through child_key, and it must equal this entry
            // exactly.
            if (CompareEntry(child_key, child_recno, node.key(i), node.recnos[i]) != 0) {
                return Bad(where + ": entry " + std::to_string(i) +
                           " differs from the last entry of its child page " +
                           std::to_string(node.children[i]));
            }
        }
    }
    if (node.size() > 0) {
        last_key->assign(node.key(node.size() - 1));
        *last_recno = node.recnos.back();
    }
    return Status::Ok();
}

Status TagTree::Check(std::unordered_set<uint32_t>* seen) {
    CheckState state;
    std::string last_key;
    uint32_t last_recno = 0;
    Status s = CheckNode(tag_->root, 0, true, seen, &state, &last_key, &last_recno);
    if (!s.ok()) return s;
    for (size_t depth = 0; depth < state.levels.size(); ++depth) {
        const auto& level = state.levels[depth];
        for (size_t i = 0; i < level.size(); ++i) {
            // The expected neighbours are the pages before and after in walk order, and the ends
            // of each level must hold all ones.
            uint32_t left = i == 0 ? kNoPage : level[i - 1].offset;
            uint32_t right = i + 1 == level.size() ? kNoPage : level[i + 1].offset;
            bool left_ok = level[i].left == left;
            bool right_ok = level[i].right == right;
            if (!left_ok || !right_ok) {
                return Bad("page " + std::to_string(level[i].offset) +
                           " has wrong sibling links at level " + std::to_string(depth));
            }
        }
    }
    uint32_t free = tag_->free_head;
    uint64_t count = 0;
    // The walk is capped at the page count. Each free page must be a valid page that no tag seen
    // so far uses.
    while (!IsNone(free)) {
        if (++count > cache_->page_count()) return Bad("the free list loops");
        if (!cache_->ValidPage(free)) {
            return Bad("free list names offset " + std::to_string(free));
        }
        if (!seen->insert(free).second) {
            return Bad("free page " + std::to_string(free) + " is also in use");
        }
        Page* page = nullptr;
        s = cache_->Get(free, &page);
        if (!s.ok()) return Bad(s.message());
        free = DecodeLE32(page->data);
    }
    return Status::Ok();
}

}  // namespace zenolt::cdx
