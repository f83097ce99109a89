/*
 * Little- and big-endian fixed-width integer encoding and decoding over raw byte pointers, plus
 * ByteReader, a cursor over a byte block. The free Decode functions do no bounds checking of their
 * own. ByteReader's private Read template checks remaining() against the width, then calls the
 * matching Decode function and advances. Encode functions write into a caller's buffer, and the
 * Put functions encode into a small local array and append it to a string.
 */
#pragma once
// Fixed-width integer encoding shared by every file-format reader and writer.
// Decoders take a pointer they have already checked against their limit (see ByteReader).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zenolt {

// Each byte is promoted to int before the shift, so no bits are lost; bytes 0x34, 0x12 give
// 0x1234.
inline uint16_t DecodeLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t DecodeLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t DecodeLE64(const uint8_t* p) {
    // The low word comes from the first four bytes and the high word from the next four.
    return uint64_t(DecodeLE32(p)) | (uint64_t(DecodeLE32(p + 4)) << 32);
}
inline uint16_t DecodeBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t DecodeBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void EncodeLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void EncodeLE32(uint8_t* p, uint32_t v) {
    // Byte i takes bits 8*i to 8*i+7, so 0x12345678 is written as 78 56 34 12.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void EncodeLE64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void EncodeBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void EncodeBE32(uint8_t* p, uint32_t v) {
    // Index 3-i reverses the order, so 0x12345678 is written as 12 34 56 78.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * (3 - i)));
}

inline void PutLE16(std::string* dst, uint16_t v) {
    uint8_t b[2];
    EncodeLE16(b, v);
    dst->append(reinterpret_cast<const char*>(b), 2);
}
inline void PutLE32(std::string* dst, uint32_t v) {
    uint8_t b[4];
    EncodeLE32(b, v);
    dst->append(reinterpret_cast<const char*>(b), 4);
}

// A bounded cursor over a byte block: every read checks the remaining length first and fails
// (returns false, leaves the output untouched) instead of reading past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    explicit ByteReader(std::string_view bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.data())), size_(bytes.size()) {}

    size_t position() const { return pos_; }
    size_t remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }

    // Seeking exactly to size_ is allowed and leaves AtEnd() true.
    bool Seek(size_t pos) {
        if (pos > size_) return false;
        pos_ = pos;
        return true;
    }
    bool Skip(size_t n) {
        // Comparing n with remaining() instead of computing pos_ + n cannot overflow, even for a
        // huge n.
        if (n > remaining()) return false;
        pos_ += n;
        return true;
    }
    bool ReadU8(uint8_t* v) {
        if (remaining() < 1) return false;
        *v = data_[pos_++];
        return true;
    }
    bool ReadLE16(uint16_t* v) { return Read(v, 2, DecodeLE16); }
    bool ReadLE32(uint32_t* v) { return Read(v, 4, DecodeLE32); }
    bool ReadLE64(uint64_t* v) { return Read(v, 8, DecodeLE64); }
    bool ReadBE16(uint16_t* v) { return Read(v, 2, DecodeBE16); }
    bool ReadBE32(uint32_t* v) { return Read(v, 4, DecodeBE32); }
    // The view points into the reader's block, so it is valid only while that block lives.
    bool ReadBytes(size_t n, std::string_view* out) {
        if (n > remaining()) return false;
        *out = std::string_view(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return true;
    }

private:
    template <typename T, typename Decode>
    bool Read(T* v, size_t n, Decode decode) {
        // On a short block both pos_ and *v are left unchanged.
        if (remaining() < n) return false;
        *v = decode(data_ + pos_);
        pos_ += n;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace zenolt
