/*
 * Holds the out-of-line helpers of the format tables: conversion of a pstr inside a 256-byte
 * field, and lookup of an element kind by its tag.
 */
#include "labels/LayoutFormat.h"

#include "platform/Text.h"

namespace zenolt::labels::format {

std::string DecodePstr256(const uint8_t* p) {
    // The length byte is at most 255, so the read stays within the 256-byte field whatever the
    // byte holds.
    return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(p + 1), p[0]));
}

void EncodePstr256(uint8_t* p, const std::string& text) {
    std::string bytes = Utf8ToCp1252(text);
    // The cut is made on Windows-1252 bytes, after conversion. Bytes after the text in the field
    // are not touched here.
    if (bytes.size() > 255) bytes.resize(255);
    p[0] = uint8_t(bytes.size());
    std::memcpy(p + 1, bytes.data(), bytes.size());
}

// This is a linear scan over the ten element kinds, returning the first entry whose tag matches.
const ElementFormat* FindElementFormat(uint16_t tag) {
    for (const ElementFormat& f : kElementFormats) {
        if (f.tag == tag) return &f;
    }
    return nullptr;
}

}  // namespace zenolt::labels::format
