#pragma once
// One index page in decoded form: keys expanded to their full length, record numbers and (for an
// interior page) child offsets. Tree operations work on a CdxNode and encode it back into its page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"

namespace zenolt::cdx {

struct CdxNode {
    uint32_t offset = 0;
    bool leaf = true;
    bool root = false;
    uint32_t left = 0xFFFFFFFFu;
    uint32_t right = 0xFFFFFFFFu;
    uint16_t key_length = 0;
    std::string keys;  // size() * key_length bytes
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children;  // interior pages only

    size_t size() const { return recnos.size(); }
    std::string_view key(size_t i) const {
        return std::string_view(keys).substr(i * key_length, key_length);
    }
    void Insert(size_t i, std::string_view key, uint32_t recno, uint32_t child);
    void Erase(size_t i);
    void SetKey(size_t i, std::string_view key, uint32_t recno);

    // Index of the first entry >= (key, recno); size() when none. key has key_length bytes.
    size_t LowerBound(std::string_view key, uint32_t recno) const;
};

// (key, recno) ordering of entries: keys bytewise, then record numbers.
int CompareEntry(std::string_view a, uint32_t arec, std::string_view b, uint32_t brec);

// Bits that hold a count from 0 to key_length (dup and trail counts of a leaf).
int CountBits(uint16_t key_length);

// Key bytes a leaf stores for key after prev (prev empty for the first entry of a leaf).
size_t LeafKeyBytes(std::string_view prev, std::string_view key);
// Bytes of one entry info in a leaf whose largest record number is max_recno.
size_t LeafInfoBytes(uint16_t key_length, uint32_t max_recno);

// Bytes of key data and infos that the entries [begin, end) of a leaf need on a page of their
// own; they fit when <= kLeafSpace.
size_t LeafBytes(const CdxNode& node, size_t begin, size_t end);
// Largest number of entries an interior page of this key length holds.
size_t InteriorCapacity(uint16_t key_length);
bool Fits(const CdxNode& node);
bool Fits(const CdxNode& node, size_t begin, size_t end);  // entries [begin, end) alone

// Decodes a 512-byte page. Corruption names the page offset and what is wrong. For a leaf,
// *key_start (when given) is where its key bytes begin (512 when it stores none).
Status DecodeNode(const uint8_t* page, uint32_t offset, uint16_t key_length, CdxNode* node,
                  size_t* key_start = nullptr);
// Encodes a node into a 512-byte page; false (page contents undefined) when it does not fit.
// *key_start as DecodeNode gives it.
bool EncodeNode(const CdxNode& node, uint8_t* page, size_t* key_start = nullptr);

// Adds an entry after the last one of an encoded, non-empty leaf page whose last key is prev
// and whose key bytes begin at *key_start (as DecodeNode reports it), without re-encoding the
// others; *key_start moves down. False, with the page unchanged, when the page's bit layout
// cannot hold the entry or its bytes do not fit; EncodeNode then has to lay the page out anew.
bool AppendToLeafPage(uint8_t* page, size_t* key_start, std::string_view prev, std::string_view key,
                      uint32_t recno);

}  // namespace zenolt::cdx
