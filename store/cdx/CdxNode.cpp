/*
 * Converts between 512-byte index pages and CdxNode, and sizes leaves so callers can split them.
 * Interior pages hold fixed-size entries. Leaves compress each key against the previous one into a
 * shared head (dup), trailing blanks (trail) and stored bytes, which are packed from the page end
 * backwards. Each leaf's info bit layout is chosen from its largest record number. LeafBytes and
 * Fits tell callers whether a node fits before EncodeNode runs. AppendToLeafPage extends an
 * already encoded leaf in place, using the key_start that EncodeNode or DecodeNode returned.
 */
#include "store/cdx/CdxNode.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "platform/Coding.h"
#include "store/cdx/CdxFormat.h"

namespace zenolt::cdx {

// Counting trailing zero bits finds the first differing byte only when a word's first byte in
// memory is its lowest byte.
static_assert(std::endian::native == std::endian::little, "CommonPrefix reads words");

namespace {

// Number of significant bits: 5 gives 3, 1000 gives 10, 0 gives 0.
int BitWidth(uint32_t v) {
    int bits = 0;
    while (v != 0) {
        ++bits;
        v >>= 1;
    }
    return bits;
}

uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// Counts word by word: keys are mostly blanks at the end and share long prefixes.
size_t TrailCount(std::string_view key) {
    // Worked trace: for "AB" plus 14 blanks (16 bytes), the word step moves end from 16 to 8, the
    // byte step moves it from 8 to 2, and the result is 14.
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    size_t end = key.size();
    while (end >= 8 && Word(key.data() + end - 8) == kBlanks) end -= 8;
    while (end > 0 && key[end - 1] == kPadByte) --end;
    return key.size() - end;
}

size_t CommonPrefix(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i + 8 <= n) {
        uint64_t diff = Word(a.data() + i) ^ Word(b.data() + i);
        // The lowest set bit of diff lies in the first unequal byte, so dividing by 8 gives that
        // byte's index within the word.
        if (diff != 0) return i + size_t(__builtin_ctzll(diff) / 8);  // little-endian
        i += 8;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// Bit split of a leaf's entry infos: record number, duplicate count, trailing count.
struct LeafLayout {
    // Field widths in bits, packed from bit 0 upwards; bytes is the size of one entry info,
    // written little-endian.
    int rec_bits;
    int dup_bits;
    int trail_bits;
    int bytes;

    uint64_t Info(uint32_t recno, size_t dup, size_t trail) const {
        return uint64_t(recno) | (uint64_t(dup) << rec_bits) |
               (uint64_t(trail) << (rec_bits + dup_bits));
    }
    void WriteInfo(uint8_t* page, size_t i, uint64_t v) const {
        uint8_t* info = page + kLeafHeader + i * size_t(bytes);
        for (int b = 0; b < bytes; ++b) info[b] = uint8_t(v >> (8 * b));
    }
    uint64_t ReadInfo(const uint8_t* page, size_t i) const {
        const uint8_t* info = page + kLeafHeader + i * size_t(bytes);
        uint64_t v = 0;
        for (int b = 0; b < bytes; ++b) v |= uint64_t(info[b]) << (8 * b);
        return v;
    }
};

// The layout this engine writes for the largest record number of a leaf.
LeafLayout LayoutFor(uint16_t key_length, uint32_t max_recno) {
    // Trace with key length 10 and largest record number 1000: dup_bits = 4, need = 10, bytes =
    // max(3, (10 + 8 + 7) / 8) = 3, and rec_bits = min(32, 24 - 8) = 16. With key length 240 and
    // record number 2^31: dup_bits = 8, need = 32, bytes = 55 / 8 = 6, and rec_bits = 32. The
    // trailing count always gets as many bits as the duplicate count.
    int dup_bits = CountBits(key_length);
    int need = std::max(1, BitWidth(max_recno));
    int bytes = std::max(3, (need + 2 * dup_bits + 7) / 8);
    int rec_bits = std::min(32, bytes * 8 - 2 * dup_bits);
    return {rec_bits, dup_bits, dup_bits, bytes};
}

// The layout a leaf page states (bytes 20-23); false when no entry could be read with it.
bool StoredLayout(const uint8_t* page, LeafLayout* layout) {
    *layout = {page[20], page[21], page[22], page[23]};
    // These limits keep every info inside a 64-bit value and every shift in DecodeNode below 64.
    return layout->bytes >= 1 && layout->bytes <= 8 && layout->rec_bits <= 32 &&
           layout->dup_bits <= 8 && layout->trail_bits <= 8 &&
           layout->rec_bits + layout->dup_bits + layout->trail_bits <= layout->bytes * 8;
}

// How a leaf stores key after prev (prev empty for its first entry): the head it shares with
// prev, the blanks it ends in, and the bytes in between that are written.
struct KeyParts {
    size_t dup;
    size_t trail;
    size_t stored;
};

// dup is capped at key.size() - trail, so the head and the blanks never overlap and stored cannot
// wrap. For example, with prev "ABCD  " and key "ABC   ": trail = 3, the common prefix is 3, so
// dup = 3 and stored = 0. With two equal keys "AB    ": trail = 4, the prefix is 6, so dup = 2.
KeyParts Compress(std::string_view prev, std::string_view key) {
    size_t trail = TrailCount(key);
    size_t dup = prev.empty() ? 0 : std::min(CommonPrefix(prev, key), key.size() - trail);
    return {dup, trail, key.size() - trail - dup};
}

// Short copies and fills by words: the compiler's inline expansions of variable-length
// memcpy and memset (string instructions) cost more than the few bytes a key needs.
void CopySmall(char* to, const uint8_t* from, size_t n) {
    while (n >= 8) {
        std::memcpy(to, from, 8);
        to += 8;
        from += 8;
        n -= 8;
    }
    while (n-- > 0) *to++ = char(*from++);
}

// Writes n pad bytes, and up to 7 more after them: to needs that much slack.
void FillBlanks(char* to, size_t n) {
    static_assert(kPadByte == 0x20);
    constexpr uint64_t kBlanks = 0x2020202020202020ull;
    // n is rounded up to a multiple of 8; n = 0 writes nothing.
    for (size_t i = 0; i < n; i += 8) std::memcpy(to + i, &kBlanks, 8);
}

Status Bad(uint32_t offset, const std::string& what) {
    return Status::Corruption("index page at offset " + std::to_string(offset) + ": " + what);
}

}  // namespace

int CompareEntry(std::string_view a, uint32_t arec, std::string_view b, uint32_t brec) {
    // Keys compare byte by byte as unsigned char (char_traits<char>), and equal keys fall back to
    // the record number.
    int c = a.compare(b);
    if (c != 0) return c < 0 ? -1 : 1;
    if (arec != brec) return arec < brec ? -1 : 1;
    return 0;
}

// At least 1: key length 10 gives 4 and key length 240 gives 8.
int CountBits(uint16_t key_length) { return std::max(1, BitWidth(key_length)); }

// child is stored only for interior nodes; leaves ignore it.
void CdxNode::Insert(size_t i, std::string_view key, uint32_t recno, uint32_t child) {
    assert(key.size() == key_length && i <= size());
    keys.insert(i * key_length, key.data(), key.size());
    recnos.insert(recnos.begin() + std::ptrdiff_t(i), recno);
    if (!leaf) children.insert(children.begin() + std::ptrdiff_t(i), child);
}

void CdxNode::Erase(size_t i) {
    assert(i < size());
    keys.erase(i * key_length, key_length);
    recnos.erase(recnos.begin() + std::ptrdiff_t(i));
    if (!leaf) children.erase(children.begin() + std::ptrdiff_t(i));
}

void CdxNode::SetKey(size_t i, std::string_view key, uint32_t recno) {
    assert(key.size() == key_length && i < size());
    keys.replace(i * key_length, key_length, key);
    recnos[i] = recno;
}

// Returns the first entry not less than (key, recno), or size() when every entry is less.
size_t CdxNode::LowerBound(std::string_view key, uint32_t recno) const {
    size_t lo = 0;
    size_t hi = size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (CompareEntry(this->key(mid), recnos[mid], key, recno) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

size_t LeafKeyBytes(std::string_view prev, std::string_view key) {
    return Compress(prev, key).stored;
}

size_t LeafInfoBytes(uint16_t key_length, uint32_t max_recno) {
    return size_t(LayoutFor(key_length, max_recno).bytes);
}

// The entry at begin is sized with no previous key, as it would be as the first entry of its own
// page. The info width comes from the largest record number in the range.
size_t LeafBytes(const CdxNode& node, size_t begin, size_t end) {
    uint32_t max_recno = 0;
    size_t key_bytes = 0;
    for (size_t i = begin; i < end; ++i) {
        max_recno = std::max(max_recno, node.recnos[i]);
        key_bytes +=
            Compress(i == begin ? std::string_view() : node.key(i - 1), node.key(i)).stored;
    }
    LeafLayout layout = LayoutFor(node.key_length, max_recno);
    return key_bytes + (end - begin) * size_t(layout.bytes);
}

// Key length 10 gives 500 / 18 = 27 entries; key length 240 gives 500 / 248 = 2.
size_t InteriorCapacity(uint16_t key_length) { return kInteriorSpace / (key_length + 8u); }

bool Fits(const CdxNode& node) { return Fits(node, 0, node.size()); }

bool Fits(const CdxNode& node, size_t begin, size_t end) {
    if (node.leaf) return LeafBytes(node, begin, end) <= kLeafSpace;
    return end - begin <= InteriorCapacity(node.key_length);
}

Status DecodeNode(const uint8_t* page, uint32_t offset, uint16_t key_length, CdxNode* node,
                  size_t* key_start) {
    // key_start reports where the key bytes begin, for AppendToLeafPage. It stays at kPageSize for
    // interior pages and empty leaves.
    if (key_start != nullptr) *key_start = kPageSize;
    node->offset = offset;
    node->key_length = key_length;
    node->keys.clear();
    node->recnos.clear();
    node->children.clear();
    uint16_t attr = DecodeLE16(page);
    if (attr > 3) return Bad(offset, "unknown node attribute " + std::to_string(attr));
    node->leaf = (attr & kAttrLeaf) != 0;
    node->root = (attr & kAttrRoot) != 0;
    size_t n = DecodeLE16(page + 2);
    node->left = DecodeLE32(page + 4);
    node->right = DecodeLE32(page + 8);

    if (!node->leaf) {
        size_t entry = key_length + 8u;
        // Checked before reading, so entries never run past the page.
        if (n > InteriorCapacity(key_length)) {
            return Bad(offset, std::to_string(n) + " interior entries do not fit in a page");
        }
        node->keys.reserve(n * key_length);
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* e = page + kInteriorHeader + i * entry;
            node->keys.append(reinterpret_cast<const char*>(e), key_length);
            node->recnos.push_back(DecodeBE32(e + key_length));
            node->children.push_back(DecodeBE32(e + key_length + 4));
        }
        return Status::Ok();
    }

    if (n == 0) return Status::Ok();  // an empty leaf's layout bytes mean nothing
    LeafLayout layout;
    if (!StoredLayout(page, &layout)) {
        return Bad(offset, "impossible leaf bit layout " + std::to_string(layout.rec_bits) + "/" +
                               std::to_string(layout.dup_bits) + "/" +
                               std::to_string(layout.trail_bits) + " in " +
                               std::to_string(layout.bytes) + " bytes");
    }
    // The infos alone must fit in the space after the leaf header.
    if (n * size_t(layout.bytes) > kLeafSpace) {
        return Bad(offset, std::to_string(n) + " leaf entries do not fit in a page");
    }
    // rec_bits is at most 32 and the other widths at most 8, so these shifts stay below 64.
    const uint64_t rec_mask = (uint64_t(1) << layout.rec_bits) - 1;
    const uint64_t dup_mask = (uint64_t(1) << layout.dup_bits) - 1;
    const uint64_t trail_mask = (uint64_t(1) << layout.trail_bits) - 1;
    const size_t info_end = kLeafHeader + n * size_t(layout.bytes);
    size_t pos = kPageSize;
    // Each key is built over the one before it in a scratch buffer (its shared head is already
    // there) and then copied out whole. The slack lets the blank padding be written by words.
    char current[kMaxKeyLength + 8];
    // current holds at most kMaxKeyLength bytes plus 8 bytes of slack for FillBlanks.
    if (key_length > kMaxKeyLength) return Bad(offset, "key length over the limit");
    // One spare entry: the caller usually inserts one.
    node->keys.reserve((n + 1) * key_length);
    node->keys.resize(n * key_length);
    node->recnos.reserve(n + 1);
    char* keys = node->keys.data();
    for (size_t i = 0; i < n; ++i) {
        const uint64_t v = layout.ReadInfo(page, i);
        uint32_t recno = uint32_t(v & rec_mask);
        size_t dup = size_t((v >> layout.rec_bits) & dup_mask);
        size_t trail = size_t((v >> (layout.rec_bits + layout.dup_bits)) & trail_mask);
        // The first entry has no previous key to share a head with.
        if (dup + trail > key_length || (i == 0 && dup != 0)) {
            node->keys.resize(i * key_length);
            return Bad(offset, "entry " + std::to_string(i) + " has duplicate count " +
                                   std::to_string(dup) + " and trailing count " +
                                   std::to_string(trail) + " for a key of " +
                                   std::to_string(key_length) + " bytes");
        }
        size_t stored = key_length - dup - trail;
        // pos never goes below info_end, so this difference is the gap that is still free between
        // the infos and the key bytes.
        if (pos - info_end < stored) {
            node->keys.resize(i * key_length);
            return Bad(offset, "key bytes of entry " + std::to_string(i) + " overlap the infos");
        }
        pos -= stored;
        CopySmall(current + dup, page + pos, stored);
        // dup + stored + trail <= key_length <= 240, and FillBlanks writes at most 7 bytes more,
        // so the writes stay within the 248-byte buffer.
        FillBlanks(current + dup + stored, trail);
        // Keys are copied out whole. Bytes beyond key_length in current may hold padding and are
        // not copied.
        CopySmall(keys + i * key_length, reinterpret_cast<const uint8_t*>(current), key_length);
        node->recnos.push_back(recno);
    }
    if (key_start != nullptr) *key_start = pos;
    return Status::Ok();
}

// Returns false when the node does not fit, leaving the page partly written. key_start is where
// the key bytes begin, for later appends.
bool EncodeNode(const CdxNode& node, uint8_t* page, size_t* key_start) {
    if (key_start != nullptr) *key_start = kPageSize;
    std::memset(page, 0, kPageSize);
    EncodeLE16(page, uint16_t((node.leaf ? kAttrLeaf : 0) | (node.root ? kAttrRoot : 0)));
    EncodeLE16(page + 2, uint16_t(node.size()));
    EncodeLE32(page + 4, node.left);
    EncodeLE32(page + 8, node.right);
    if (!node.leaf) {
        if (node.size() > InteriorCapacity(node.key_length)) return false;
        size_t entry = node.key_length + 8u;
        for (size_t i = 0; i < node.size(); ++i) {
            uint8_t* e = page + kInteriorHeader + i * entry;
            std::memcpy(e, node.key(i).data(), node.key_length);
            EncodeBE32(e + node.key_length, node.recnos[i]);
            EncodeBE32(e + node.key_length + 4, node.children[i]);
        }
        return true;
    }
    uint32_t max_recno = 0;
    for (uint32_t r : node.recnos) max_recno = std::max(max_recno, r);
    LeafLayout layout = LayoutFor(node.key_length, max_recno);
    if (node.size() * size_t(layout.bytes) > kLeafSpace) return false;
    // One mask serves both counts because LayoutFor gives them equal widths.
    const uint32_t count_mask = (1u << layout.dup_bits) - 1;
    // A 32-bit record field is handled apart from the others because shifting 1u by 32 is
    // undefined.
    EncodeLE32(page + 14, layout.rec_bits == 32 ? 0xFFFFFFFFu : (1u << layout.rec_bits) - 1);
    page[18] = uint8_t(count_mask);
    page[19] = uint8_t(count_mask);
    page[20] = uint8_t(layout.rec_bits);
    page[21] = uint8_t(layout.dup_bits);
    page[22] = uint8_t(layout.trail_bits);
    page[23] = uint8_t(layout.bytes);
    const size_t used = kLeafHeader + node.size() * size_t(layout.bytes);
    size_t pos = kPageSize;
    for (size_t i = 0; i < node.size(); ++i) {
        std::string_view k = node.key(i);
        const KeyParts parts = Compress(i == 0 ? std::string_view() : node.key(i - 1), k);
        // pos - used is the gap still free between the infos and the keys; the next stored bytes
        // must fit in it.
        if (pos - used < parts.stored) return false;
        pos -= parts.stored;
        std::memcpy(page + pos, k.data() + parts.dup, parts.stored);
        layout.WriteInfo(page, i, layout.Info(node.recnos[i], parts.dup, parts.trail));
    }
    // The free-bytes field is that gap after the last entry is written.
    EncodeLE16(page + 12, uint16_t(pos - used));
    if (key_start != nullptr) *key_start = pos;
    return true;
}

// Adds one entry after the last one of an already encoded leaf, keeping the page's stored layout.
// prev must be the page's last key and key_start the value that EncodeNode, DecodeNode or the
// previous append reported. The key order is not checked. It returns false and leaves the page
// untouched whenever the entry cannot be added that way, including for an empty leaf.
bool AppendToLeafPage(uint8_t* page, size_t* key_start, std::string_view prev, std::string_view key,
                      uint32_t recno) {
    const size_t n = DecodeLE16(page + 2);
    LeafLayout layout;
    if ((DecodeLE16(page) & kAttrLeaf) == 0 || n == 0 || prev.size() != key.size() ||
        !StoredLayout(page, &layout)) {
        return false;
    }
    // The record number must fit the page's existing record field.
    if (layout.rec_bits < 32 && (uint64_t(recno) >> layout.rec_bits) != 0) return false;
    const KeyParts parts = Compress(prev, key);
    const size_t used = kLeafHeader + (n + 1) * size_t(layout.bytes);
    // dup and trail must fit their bit fields, and after one more info the infos must still end
    // before the key bytes with room for the stored part.
    if (parts.dup >= (size_t(1) << layout.dup_bits) ||
        parts.trail >= (size_t(1) << layout.trail_bits) || *key_start > kPageSize ||
        used > *key_start || parts.stored > *key_start - used) {
        return false;
    }
    const size_t pos = *key_start - parts.stored;
    std::memcpy(page + pos, key.data() + parts.dup, parts.stored);
    layout.WriteInfo(page, n, layout.Info(recno, parts.dup, parts.trail));
    EncodeLE16(page + 2, uint16_t(n + 1));
    // The free-bytes field shrinks by the new info and the new key bytes.
    EncodeLE16(page + 12, uint16_t(pos - used));
    *key_start = pos;
    return true;
}

}  // namespace zenolt::cdx
