/*
 * Writes a compact compound index file from scratch out of one list of key and record-number
 * entries per tag. Write validates every tag first, reserves the compound header and the tag
 * directory leaf as zeros, then for each tag sorts its entries, reserves a tag header and builds
 * that tag's tree bottom-up through LevelWriter: leaves are filled while entries fit, then
 * interior levels are built from each child's last entry until one page remains as the root. Pages
 * are appended strictly in file order through a buffer, where end_ is the logical end including
 * buffered bytes and buffer_start_ the file offset of the first buffered byte. The headers and the
 * directory leaf are written in place at the end, once root offsets are known.
 * CompoundIndex::Build runs this into a unique temporary file, syncs it, renames it over the
 * target and syncs the directory.
 */
#include "store/cdx/CdxBuilder.h"

#include <algorithm>
#include <cstring>

#include "platform/Coding.h"
#include "store/cdx/CdxFormat.h"

namespace zenolt::cdx {

namespace {

// Buffered page bytes are written once at least this many (1 MiB) have piled up.
constexpr size_t kBufferSize = 1 << 20;
constexpr size_t kMaxBuildTags = 32;  // the tag directory stays one leaf

// The header is zeroed first, so the NUL after the expression and the empty FOR expression come
// from zero bytes; the pool length counts the expression and its NUL, e.g. "FILENAME" gives 9.
void EncodeHeader(uint8_t* h, uint32_t root, uint16_t key_length, uint8_t options,
                  const std::string& expression) {
    std::memset(h, 0, kHeaderSize);
    EncodeLE32(h + kHdrRoot, root);
    EncodeLE16(h + kHdrKeyLength, key_length);
    h[kHdrOptions] = options;
    h[kHdrSignature] = 1;
    uint16_t expr_length = uint16_t(expression.size() + 1);
    EncodeLE16(h + kHdrPoolLength, expr_length);
    EncodeLE16(h + kHdrForLength, 1);
    EncodeLE16(h + kHdrExprLength, expr_length);
    std::memcpy(h + kHdrExpr, expression.data(), expression.size());
}

// ASCII lower-case letters are upper-cased and the name is padded with blanks to kTagNameLength,
// so "file" and "FILE" give the same directory key and count as duplicates.
std::string TagKey(const std::string& name) {
    std::string key;
    for (char c : name) key.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
    key.resize(kTagNameLength, ' ');
    return key;
}

// Every check runs before any byte is written: matching list count, at most kMaxBuildTags tags,
// names of 1 to kTagNameLength bytes, no case-insensitive duplicates, key length 1 to
// kMaxKeyLength, an expression that fits the pool without NUL, and keys all exactly key_length
// bytes with no record 0.
Status ValidateTags(const std::vector<TagDefinition>& tags,
                    const std::vector<std::vector<IndexEntry>>& entries) {
    if (tags.size() != entries.size()) {
        return Status::InvalidArgument(std::to_string(tags.size()) + " tags but " +
                                       std::to_string(entries.size()) + " entry lists");
    }
    if (tags.size() > kMaxBuildTags) {
        return Status::InvalidArgument("more than " + std::to_string(kMaxBuildTags) + " tags");
    }
    for (size_t t = 0; t < tags.size(); ++t) {
        const TagDefinition& tag = tags[t];
        if (tag.name.empty() || tag.name.size() > kTagNameLength) {
            return Status::InvalidArgument("tag name \"" + tag.name + "\" is not 1 to 10 bytes");
        }
        for (size_t u = 0; u < t; ++u) {
            if (TagKey(tags[u].name) == TagKey(tag.name)) {
                return Status::InvalidArgument("tag " + tag.name + " appears twice");
            }
        }
        if (tag.key_length < 1 || tag.key_length > kMaxKeyLength) {
            return Status::InvalidArgument("tag " + tag.name + ": key length " +
                                           std::to_string(tag.key_length) + " is not 1 to 240");
        }
        // The expression pool holds the expression, its NUL and the empty FOR expression's NUL.
        if (tag.expression.size() + 2 > kHeaderSize - kHdrExpr ||
            tag.expression.find('\0') != std::string::npos) {
            return Status::InvalidArgument("tag " + tag.name + ": unusable key expression");
        }
        for (const IndexEntry& e : entries[t]) {
            if (e.key.size() != tag.key_length) {
                return Status::InvalidArgument("tag " + tag.name + ": a key of " +
                                               std::to_string(e.key.size()) + " bytes");
            }
            if (e.recno == 0) return Status::InvalidArgument("tag " + tag.name + ": record 0");
        }
    }
    return Status::Ok();
}

// Keys compare byte by byte as unsigned; equal keys go by record number, the order a tag is walked
// in.
bool EntryLess(const IndexEntry& a, const IndexEntry& b) {
    int c = a.key.compare(b.key);
    return c != 0 ? c < 0 : a.recno < b.recno;
}

// Packs eight key bytes starting at from as a big-endian integer, so comparing integers compares
// bytes; bytes past the key's end count as 0, e.g. "AB" from 0 gives 0x4142000000000000.
uint64_t BigEndianWord(const std::string& key, size_t from) {
    uint64_t w = 0;
    for (size_t i = 0; i < 8; ++i) {
        w = (w << 8) | (from + i < key.size() ? uint8_t(key[from + i]) : 0);
    }
    return w;
}

// Sorts by (key, recno). Entries in table order are often sorted already; otherwise a compact
// array of 16-byte key prefixes is sorted, so most comparisons touch no key memory.
void SortEntries(std::vector<IndexEntry>* entries) {
    // Leaves an already sorted list untouched and skips building the prefix array.
    if (std::is_sorted(entries->begin(), entries->end(), EntryLess)) return;
    struct Item {
        uint64_t high;
        uint64_t low;
        uint32_t index;
    };
    std::vector<Item> items;
    items.reserve(entries->size());
    for (size_t i = 0; i < entries->size(); ++i) {
        const std::string& key = (*entries)[i].key;
        items.push_back({BigEndianWord(key, 0), BigEndianWord(key, 8), uint32_t(i)});
    }
    // When both 16-byte prefixes are equal the full EntryLess decides, so the result is exactly
    // EntryLess order.
    std::sort(items.begin(), items.end(), [entries](const Item& a, const Item& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        return EntryLess((*entries)[a.index], (*entries)[b.index]);
    });
    std::vector<IndexEntry> sorted;
    sorted.reserve(entries->size());
    // Keys are moved, not copied, out of the old vector, which is then replaced whole.
    for (const Item& item : items) sorted.push_back(std::move((*entries)[item.index]));
    *entries = std::move(sorted);
}

}  // namespace

// Builds one level of a tag's tree, holding a single pending page; a page is written only when the
// next one is started (so its right link is known) or by Finish.
class CdxBuilder::LevelWriter {
public:
    LevelWriter(CdxBuilder* out, bool leaf, uint16_t key_length) : out_(out) {
        pending_.leaf = leaf;
        pending_.key_length = key_length;
        pending_.offset = kNoPage;
    }

    // Starts a new page at the next free offset; the page before it is written now.
    Status StartPage() {
        uint32_t next = 0;
        Status s = Reserve(&next);
        if (!s.ok()) return s;
        if (has_pending_) {
            pending_.right = next;
            s = out_->PutPage(pending_);
            if (!s.ok()) return s;
            // The page just written becomes the left neighbour of the one being started.
            pending_.left = pending_.offset;
        }
        pending_.offset = next;
        pending_.right = kNoPage;
        pending_.keys.clear();
        pending_.recnos.clear();
        pending_.children.clear();
        has_pending_ = true;
        ++pages_;
        return Status::Ok();
    }
    CdxNode& page() { return pending_; }
    bool has_page() const { return has_pending_; }

    Status Finish(uint32_t* last_offset) {
        // A level that needed only one page is the root of the tag.
        pending_.root = pages_ == 1;
        *last_offset = pending_.offset;
        return out_->PutPage(pending_);
    }

private:
    Status Reserve(uint32_t* offset) {
        // Pages of a level are contiguous: the page being filled is written before the next is
        // reserved, and upper levels start only after the level below is finished.
        uint64_t at = out_->end_ + (has_pending_ ? kPageSize : 0);
        // The limit is checked in 64 bits before the offset is narrowed to 32 bits.
        if (at + kPageSize > 0xFFFFFE00ull) {
            return Status::Limit(out_->path_ + ": the index would pass 4 GiB");
        }
        *offset = uint32_t(at);
        return Status::Ok();
    }

    CdxBuilder* out_;
    CdxNode pending_;
    bool has_pending_ = false;
    size_t pages_ = 0;
};

// Positional write past the buffer, used for the headers and directory once the buffer is flushed.
Status CdxBuilder::WriteAt(uint64_t offset, const uint8_t* data, size_t n) {
    return file_.Write(offset, std::string_view(reinterpret_cast<const char*>(data), n));
}

Status CdxBuilder::FlushBuffer() {
    Status s =
        WriteAt(buffer_start_, reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size());
    // buffer_start_ advances even when the write failed; the failure is still returned.
    buffer_start_ += buffer_.size();
    buffer_.clear();
    return s;
}

Status CdxBuilder::PutBytes(const uint8_t* data, size_t n) {
    buffer_.append(reinterpret_cast<const char*>(data), n);
    // end_ grows at once, so offsets reserved by LevelWriter include bytes still in the buffer.
    end_ += n;
    if (buffer_.size() >= kBufferSize) return FlushBuffer();
    return Status::Ok();
}

Status CdxBuilder::PutPage(const CdxNode& node) {
    // Pages arrive in file order (see LevelWriter::Reserve).
    if (node.offset != end_) {
        return Status::InvalidArgument("internal: page " + std::to_string(node.offset) +
                                       " written at " + std::to_string(end_));
    }
    uint8_t page[kPageSize];
    // EncodeNode refuses a node whose entries do not fit in one page.
    if (!EncodeNode(node, page)) {
        return Status::InvalidArgument("internal: page " + std::to_string(node.offset) +
                                       " overfull");
    }
    return PutBytes(page, kPageSize);
}

// Expects entries sorted by EntryLess; *root receives the offset of the tag's root page.
Status CdxBuilder::WriteTag(const TagDefinition& tag, const std::vector<IndexEntry>& entries,
                            uint32_t* root) {
    struct Child {
        // The child's last entry becomes its separator in the parent.
        size_t last;  // index of its last entry
        uint32_t offset;
    };
    std::vector<Child> children;

    // Leaves: fill each while the next entry still fits.
    LevelWriter leaves(this, true, tag.key_length);
    // A first leaf is started even for no entries, so an empty tag has one empty root leaf.
    Status s = leaves.StartPage();
    if (!s.ok()) return s;
    size_t key_bytes = 0;
    uint32_t max_recno = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        CdxNode& leaf = leaves.page();
        const IndexEntry& e = entries[i];
        std::string_view prev = leaf.size() == 0 ? std::string_view() : leaf.key(leaf.size() - 1);
        // Key bytes depend on the previous key on the page, because compact leaves store keys
        // against their predecessor.
        size_t more = LeafKeyBytes(prev, e.key);
        // The per-entry info size depends on the largest record number on the page, so a larger
        // record number can grow every entry already there; the whole page is recomputed with it.
        uint32_t rec = std::max(max_recno, e.recno);
        if (leaf.size() > 0 &&
            key_bytes + more + (leaf.size() + 1) * LeafInfoBytes(tag.key_length, rec) >
                kLeafSpace) {
            children.push_back({i - 1, leaf.offset});
            s = leaves.StartPage();
            if (!s.ok()) return s;
            // On a new page the key has no predecessor and the largest record number is this
            // entry's own.
            more = LeafKeyBytes({}, e.key);
            key_bytes = 0;
            rec = e.recno;
        }
        leaves.page().Insert(leaves.page().size(), e.key, e.recno, 0);
        key_bytes += more;
        max_recno = rec;
    }
    uint32_t last = 0;
    if (!entries.empty()) children.push_back({entries.size() - 1, leaves.page().offset});
    s = leaves.Finish(&last);
    if (!s.ok()) return s;
    *root = last;

    // Interior levels until one page holds them all.
    const size_t capacity = InteriorCapacity(tag.key_length);
    // Each pass groups up to capacity children per page; e.g. 1000 leaves with capacity 100 give
    // 10 parents, then one root, whose Finish sets *root.
    while (children.size() > 1) {
        std::vector<Child> parents;
        LevelWriter level(this, false, tag.key_length);
        for (size_t c = 0; c < children.size(); ++c) {
            if (!level.has_page() || level.page().size() == capacity) {
                if (level.has_page())
                    parents.push_back({children[c - 1].last, level.page().offset});
                s = level.StartPage();
                if (!s.ok()) return s;
            }
            const IndexEntry& e = entries[children[c].last];
            level.page().Insert(level.page().size(), e.key, e.recno, children[c].offset);
        }
        parents.push_back({children.back().last, level.page().offset});
        s = level.Finish(root);
        if (!s.ok()) return s;
        children = std::move(parents);
    }
    return Status::Ok();
}

Status CdxBuilder::Write(const std::vector<TagDefinition>& tags,
                         std::vector<std::vector<IndexEntry>>* entries_per_tag) {
    Status s = ValidateTags(tags, *entries_per_tag);
    if (!s.ok()) return s;

    // Compound header and the one directory leaf are written last, when the offsets are known.
    uint8_t zeros[kHeaderSize + kPageSize] = {};
    s = PutBytes(zeros, sizeof zeros);
    if (!s.ok()) return s;

    CdxNode directory;
    directory.leaf = true;
    directory.root = true;
    directory.key_length = kTagNameLength;
    directory.offset = kHeaderSize;
    directory.left = directory.right = kNoPage;
    std::vector<std::pair<uint32_t, uint32_t>> headers;  // tag header offset, root
    for (size_t t = 0; t < tags.size(); ++t) {
        std::vector<IndexEntry>& entries = (*entries_per_tag)[t];
        // Sorting happens in place, which is why the lists are taken by pointer.
        SortEntries(&entries);
        // After sorting, an entry repeated for the same record is adjacent to its twin.
        for (size_t i = 1; i < entries.size(); ++i) {
            if (entries[i].recno == entries[i - 1].recno && entries[i].key == entries[i - 1].key) {
                return Status::InvalidArgument("tag " + tags[t].name + ": record " +
                                               std::to_string(entries[i].recno) + " twice");
            }
        }
        // The tag header sits at the current end, and WriteTag's pages follow it directly.
        uint32_t header = uint32_t(end_);
        s = PutBytes(zeros, kHeaderSize);
        if (!s.ok()) return s;
        uint32_t root = 0;
        s = WriteTag(tags[t], entries, &root);
        if (!s.ok()) return s;
        headers.push_back({header, root});
        std::string key = TagKey(tags[t].name);
        // The directory leaf is kept sorted by TagKey, with the tag header offset in the
        // record-number slot.
        directory.Insert(directory.LowerBound(key, header), key, header, 0);
    }
    // Flushing first keeps the zero placeholders still in the buffer from overwriting the headers
    // written next.
    s = FlushBuffer();
    if (!s.ok()) return s;

    uint8_t h[kHeaderSize];
    for (size_t t = 0; t < tags.size(); ++t) {
        EncodeHeader(h, headers[t].second, tags[t].key_length, kOptCompact | kOptCompound,
                     tags[t].expression);
        s = WriteAt(headers[t].first, h, kHeaderSize);
        if (!s.ok()) return s;
    }
    // The compound header's root is the directory leaf just after it.
    EncodeHeader(h, kHeaderSize, kTagNameLength, kOptCompact | kOptCompound | kOptDirectory, "");
    s = WriteAt(0, h, kHeaderSize);
    if (!s.ok()) return s;
    uint8_t page[kPageSize];
    if (!EncodeNode(directory, page)) return Status::InvalidArgument("too many tags");
    return WriteAt(kHeaderSize, page, kPageSize);
}

Status CompoundIndex::Build(const std::string& path, const std::vector<TagDefinition>& tags,
                            std::vector<std::vector<IndexEntry>> entries_per_tag, Env& env) {
    std::unique_ptr<RandomRWFile> file;
    // The target stays untouched until the finished temporary file replaces it.
    Status s = env.NewUniqueFile(path, &file);
    if (!s.ok()) return s;
    const std::string temp = file->path();
    CdxBuilder builder(*file);
    s = builder.Write(tags, &entries_per_tag);
    if (s.ok()) s = file->Sync();
    // The file is closed before the rename.
    file.reset();
    if (s.ok()) s = env.RenameFile(temp, path);
    if (!s.ok()) {
        (void)env.RemoveFile(temp);
        return s;
    }
    // Syncing the directory makes the rename itself durable.
    return env.SyncDir(DirName(path));
}

}  // namespace zenolt::cdx
