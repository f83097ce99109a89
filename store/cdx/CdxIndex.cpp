/*
 * Opens a compound index file and answers the CompoundIndex calls over it. OpenFile checks the
 * file size, reads the compound header at offset 0 as the tag directory, and walks the directory's
 * leaves to read every tag header. It then builds one TagTree per tag and an InsertQueue over
 * those trees. Inserts are only queued. Erase, NewIterator, Flush and Check first drain the queue,
 * for one tag or for all, so they see every earlier insert. Flush writes the pages through the
 * cache, then the root and free-list fields of every tag header marked dirty.
 */
#include "store/cdx/CdxIndex.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/Coding.h"
#include "store/cdx/CdxFormat.h"
#include "store/cdx/CdxIterator.h"

namespace zenolt::cdx {

namespace {

// Both values mean "no page" in a free-list head; ReadHeader turns either one into 0.
bool IsNone(uint32_t offset) { return offset == 0 || offset == kNoPage; }

// Case-insensitive only for ASCII letters: 'a'..'z' are lowered by 32 to 'A'..'Z' before
// comparing, so "cust" matches "CUST". Every other byte must be equal, and the lengths must be
// equal too, so "CUST " does not match "CUST".
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? char(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// What a walk gets when the queued inserts of its tag could not be applied.
class FailedIterator : public IndexIterator {
public:
    // Every positioning call returns the stored drain error and Valid stays false, so the caller
    // meets the failure at its first seek, as it would meet a read error.
    explicit FailedIterator(Status error) : error_(std::move(error)) {}
    bool Valid() const override { return false; }
    std::string_view key() const override { return {}; }
    uint32_t recno() const override { return 0; }
    Status SeekToFirst() override { return error_; }
    Status Seek(std::string_view) override { return error_; }
    Status Seek(std::string_view, uint32_t) override { return error_; }
    Status Next() override { return error_; }

private:
    Status error_;
};

// A file index can be this big: every tag header (1024 bytes) is a distinct entry.
constexpr size_t kMaxTags = 4096;

}  // namespace

// The out-parameter is set only when OpenFile succeeds; on failure it keeps its old value.
Status CompoundIndex::Open(const std::string& path, std::unique_ptr<CompoundIndex>* index,
                           Env& env) {
    auto cdx = std::make_unique<CdxIndex>();
    Status s = cdx->OpenFile(path, env);
    if (!s.ok()) return s;
    *index = std::move(cdx);
    return Status::Ok();
}

// Drains queued inserts and writes pages and headers; a destructor cannot return the Status.
CdxIndex::~CdxIndex() {
    (void)Flush();
    queue_.reset();  // before the trees it works on
}

// Offsets must be page-aligned, the whole 1024-byte block must lie inside the file, and a tag
// header may not overlap the compound header at 0. For example, offset 1536 in a 4096-byte file
// passes: 1536 % 512 = 0, 1536 + 1024 = 2560 <= 4096, and 1536 >= 1024.
Status CdxIndex::ReadHeader(uint32_t offset, bool directory, TagState* state) {
    const std::string where = cache_.path() + ": header at offset " + std::to_string(offset);
    if (offset % kPageSize != 0 || uint64_t(offset) + kHeaderSize > cache_.file_size() ||
        (!directory && offset < kHeaderSize)) {
        return Status::Corruption(cache_.path() + ": tag header offset " + std::to_string(offset) +
                                  " is not inside the file");
    }
    uint8_t h[kHeaderSize];
    Status s = cache_.ReadRaw(offset, kHeaderSize, h);
    if (!s.ok()) return s;
    state->header_offset = offset;
    state->root = DecodeLE32(h + kHdrRoot);
    uint32_t free = DecodeLE32(h + kHdrFree);
    // Both empty markers are stored as 0, so Flush writes 0 for an empty free list.
    state->free_head = IsNone(free) ? 0 : free;
    state->def.key_length = DecodeLE16(h + kHdrKeyLength);
    state->options = h[kHdrOptions];
    // Key lengths from 1 to kMaxKeyLength (240) are accepted; anything else stops the open before
    // a page is decoded.
    if (state->def.key_length < 1 || state->def.key_length > kMaxKeyLength) {
        return Status::Corruption(where + ": key length " + std::to_string(state->def.key_length));
    }
    if ((state->options & kOptCompact) == 0) {
        return Status::Corruption(where + ": not in the compact format (options " +
                                  std::to_string(state->options) + ")");
    }
    // The root must pass ValidPage before any tree walk starts from it.
    if (!cache_.ValidPage(state->root)) {
        return Status::Corruption(where + ": root offset " + std::to_string(state->root) +
                                  " is not a page of the file");
    }
    // Only tag headers carry a key expression; the directory's header has none.
    if (!directory) {
        size_t expr_length = DecodeLE16(h + kHdrExprLength);
        // Capping the length at 512 keeps the scan below inside h.
        if (expr_length > kHeaderSize - kHdrExpr) {
            return Status::Corruption(where + ": key expression length " +
                                      std::to_string(expr_length));
        }
        const char* expr = reinterpret_cast<const char*>(h + kHdrExpr);
        size_t n = 0;
        while (n < expr_length && expr[n] != '\0') ++n;
        // The expression ends at the first NUL or at expr_length, whichever comes first.
        state->def.expression.assign(expr, n);
    }
    return Status::Ok();
}

Status CdxIndex::ReadDirectory() {
    // Seeks the lowest possible entry (all bytes 0, record number 0), so the walk starts at the
    // directory's first entry and follows right-sibling links leaf by leaf.
    TagTree tree(&cache_, &directory_);
    CdxNode leaf;
    size_t pos = 0;
    bool found = false;
    Status s = tree.Seek(std::string(directory_.def.key_length, '\0'), 0, &leaf, &pos, &found);
    if (!s.ok()) return s;
    uint64_t steps = 0;
    while (found) {
        for (; pos < leaf.size(); ++pos) {
            // Bounds the number of tags a damaged directory can make this loop allocate.
            if (states_.size() >= kMaxTags) {
                return Status::Corruption(cache_.path() + ": too many tags");
            }
            // Names are padded to 10 bytes; trailing blanks and NULs are stripped, so "CUST"
            // followed by six blanks becomes "CUST".
            std::string name(leaf.key(pos));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            auto state = std::make_unique<TagState>();
            // In the directory, an entry's record number is the offset of its tag header.
            s = ReadHeader(leaf.recnos[pos], false, state.get());
            if (!s.ok()) return s;
            state->def.name = name;
            // defs_ and states_ are filled in the same order, so a tag number indexes both.
            defs_.push_back(state->def);
            states_.push_back(std::move(state));
        }
        // More leaves than pages in the file means the right-sibling chain revisits a page.
        if (++steps > cache_.page_count()) {
            return Status::Corruption(cache_.path() + ": the tag directory's leaf chain loops");
        }
        s = tree.NextLeaf(&leaf, &found);
        if (!s.ok()) return s;
        // Only the first leaf starts at the seek position; later leaves start at entry 0.
        pos = 0;
    }
    return Status::Ok();
}

Status CdxIndex::OpenFile(const std::string& path, Env& env) {
    Status s = cache_.Open(path, env);
    if (!s.ok()) return s;
    // At least the 1024-byte compound header and one 512-byte page.
    if (cache_.file_size() < kHeaderSize + kPageSize) {
        return Status::Corruption(path + ": too short for a compound index (" +
                                  std::to_string(cache_.file_size()) + " bytes)");
    }
    // Page pointers are 32-bit, so larger offsets could not be stored.
    if (cache_.file_size() > 0xFFFFFFFFull) {
        return Status::Corruption(path + ": larger than 4 GiB");
    }
    directory_.def.name = "(tag directory)";
    s = ReadHeader(0, true, &directory_);
    if (!s.ok()) return s;
    if ((directory_.options & kOptCompound) == 0) {
        return Status::Corruption(path + ": not a compound index (options " +
                                  std::to_string(directory_.options) + ")");
    }
    s = ReadDirectory();
    if (!s.ok()) return s;
    std::vector<uint16_t> key_lengths;
    // The trees are built only after every TagState exists. They point into the unique_ptr-owned
    // states, so these addresses stay valid.
    for (auto& state : states_) {
        trees_.emplace_back(&cache_, state.get());
        key_lengths.push_back(state->def.key_length);
    }
    // Key lengths are passed in tag order, so queue slot i matches trees_[i].
    queue_ = std::make_unique<InsertQueue>(&trees_, std::move(key_lengths));
    return Status::Ok();
}

// Linear scan with the case-insensitive compare; returns the first match, or -1 when none matches.
int CdxIndex::FindTag(std::string_view name) const {
    for (size_t i = 0; i < defs_.size(); ++i) {
        if (SameName(defs_[i].name, name)) return int(i);
    }
    return -1;
}

// The key must be exactly the tag's key length (no padding is done here), and record number 0 is
// rejected.
Status CdxIndex::CheckArgs(int tag, std::string_view key, uint32_t recno) const {
    if (tag < 0 || size_t(tag) >= states_.size()) {
        return Status::InvalidArgument("no tag number " + std::to_string(tag));
    }
    if (key.size() != states_[size_t(tag)]->def.key_length) {
        return Status::InvalidArgument("key of " + std::to_string(key.size()) + " bytes for tag " +
                                       defs_[size_t(tag)].name + " of " +
                                       std::to_string(defs_[size_t(tag)].key_length));
    }
    if (recno == 0) return Status::InvalidArgument("record number 0");
    return Status::Ok();
}

Status CdxIndex::Insert(int tag, std::string_view key, uint32_t recno) {
    Status s = CheckArgs(tag, key, recno);
    if (!s.ok()) return s;
    // The entry only reaches the tree when the queue drains.
    return queue_->Add(size_t(tag), key, recno);
}

Status CdxIndex::Erase(int tag, std::string_view key, uint32_t recno) {
    Status s = CheckArgs(tag, key, recno);
    if (!s.ok()) return s;
    // Draining first puts any earlier queued insert of this entry into the tree. Otherwise the
    // erase would miss it, and a later drain would add it back.
    s = queue_->Drain(size_t(tag));
    if (!s.ok()) return s;
    return trees_[size_t(tag)].Erase(key, recno);
}

void CdxIndex::SetCachePages(size_t pages) {
    if (queue_) queue_->Pause();
    cache_.set_limit(pages);
}

void CdxIndex::DeferInserts(size_t budget) {
    if (!queue_) return;
    queue_->Pause();
    queue_->set_budget(budget);
}

std::unique_ptr<IndexIterator> CdxIndex::NewIterator(int tag) {
    // An unknown tag gives nullptr, not a FailedIterator.
    if (tag < 0 || size_t(tag) >= states_.size()) return nullptr;
    // Only this tag's queue is drained, so the iterator sees every insert made before it.
    Status s = queue_->Drain(size_t(tag));
    if (!s.ok()) return std::make_unique<FailedIterator>(s);
    return std::make_unique<CdxIterator>(&cache_, states_[size_t(tag)].get());
}

Status CdxIndex::Flush() {
    // Queued inserts must reach the cache before it is flushed. Headers come last, so a written
    // root already points at written pages.
    Status s = queue_ ? queue_->DrainAll() : Status::Ok();
    if (!s.ok()) return s;
    s = cache_.Flush();
    if (!s.ok()) return s;
    for (auto& state : states_) {
        if (!state->header_dirty) continue;
        // Only the first 8 header bytes are rewritten: the root at 0 and the free-list head at 4.
        uint8_t fields[8];
        EncodeLE32(fields + kHdrRoot, state->root);
        EncodeLE32(fields + kHdrFree, state->free_head);
        s = cache_.WriteRaw(state->header_offset, fields, sizeof fields);
        if (!s.ok()) return s;
        state->header_dirty = false;
    }
    return Status::Ok();
}

Status CdxIndex::Check() {
    // Drains every queue first, so the trees that are checked include all inserts.
    Status applied = queue_->DrainAll();
    if (!applied.ok()) return applied;
    // Header blocks are no pages: a link into one is caught as a page reached twice.
    std::unordered_set<uint32_t> seen = {0, kPageSize};
    for (auto& state : states_) {
        seen.insert(state->header_offset);
        seen.insert(state->header_offset + kPageSize);
    }
    Status s = TagTree(&cache_, &directory_).Check(&seen);
    if (!s.ok()) return s;
    for (auto& state : states_) {
        s = TagTree(&cache_, state.get()).Check(&seen);
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

}  // namespace zenolt::cdx
