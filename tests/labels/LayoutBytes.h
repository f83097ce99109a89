/*
 * Appends little-endian words, 32-bit integers, single bytes, 80-bit extended floats and
 * length-prefixed strings to one growing string. Every appender returns the builder, so a test
 * chains calls in the order the fields lie in the file and then takes the bytes with str(). Font,
 * Header and Band build fixed record layouts out of those primitives, so reader tests need not
 * spell out each field.
 */
#pragma once
// Builds layout-file bytes by hand for reader tests, independent of the writer.

#include <cstdint>
#include <string>

#include "labels/Extended80.h"

namespace zenolt::labels::testing {

class LayoutBytes {
public:
    // Low byte first, so 1028 is written as 0x04 0x04 and 0x4003 as 0x03 0x40.
    LayoutBytes& Word(uint16_t v) {
        b_.push_back(char(v & 0xFF));
        b_.push_back(char(v >> 8));
        return *this;
    }
    LayoutBytes& I32(int32_t v) {
        // The cast to uint32_t keeps two's complement, so -1 gives four 0xFF bytes and 0xFFFFFF
        // gives FF FF FF 00, least significant byte first.
        for (int i = 0; i < 4; ++i) b_.push_back(char((uint32_t(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    LayoutBytes& Byte(uint8_t v) {
        b_.push_back(char(v));
        return *this;
    }
    LayoutBytes& Ext(double v) {
        uint8_t e[10];
        EncodeExtended80(e, v);
        b_.append(reinterpret_cast<const char*>(e), 10);
        return *this;
    }
    LayoutBytes& Pstr(const std::string& s) {
        Byte(uint8_t(s.size()));
        b_ += s;
        return *this;
    }
    // Fills a fixed 256-byte field: the length byte, the text, then zeros, so the empty string
    // yields 256 zero bytes.
    LayoutBytes& Pstr256(const std::string& s) {
        Pstr(s);
        b_.append(255 - s.size(), '\0');
        return *this;
    }
    LayoutBytes& Zeros(size_t n) {
        b_.append(n, '\0');
        return *this;
    }
    LayoutBytes& Raw(const std::string& s) {
        b_ += s;
        return *this;
    }
    // FontRecord: colour, height, pitch, size, style, unused, name (+ charset).
    LayoutBytes& Font(const std::string& name, int16_t size = 10, uint8_t style = 0,
                      int charset = -1) {
        I32(0).Word(uint16_t(-13)).Byte(0).Word(uint16_t(size)).Byte(style).Byte(0);
        if (charset >= 0) {
            // With a charset the name carries a trailing NUL inside its length, so "Arial" is
            // stored with length 6, and the charset byte follows.
            Pstr(name + std::string(1, '\0'));
            Byte(uint8_t(charset));
        } else {
            Pstr(name);
        }
        return *this;
    }
    // Element header of 69 bytes (with its HL word) or 59 bytes for version 1026, then the hint.
    LayoutBytes& Header(uint16_t version, uint16_t band, double left, double top, double width,
                        double height, const std::string& hint = "") {
        // Only versions other than 1026 start the header with this word and carry the ten bytes
        // added at the end.
        if (version != 1026) Word(69);
        Word(band).Byte(1).Ext(top).Ext(left).Ext(width).Ext(height);
        I32(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Word(1).Zeros(5);
        if (version != 1026) Byte(1).Byte(0).I32(7).I32(9);
        return Pstr(hint);
    }
    // Band record (tag and Len included): number, type, height, width, name, condition.
    LayoutBytes& Band(uint16_t num, uint8_t type, double height, double width,
                      const std::string& name, const std::string& condition = "") {
        // Tag 101 with Len 321, which counts the fixed fields from the band number through the
        // word and two zeros after the condition: 18 + 13 + 285 + 5 bytes. The name, font and
        // trailing string follow outside that count.
        Word(101).Word(321);
        Word(num).Byte(0).Byte(0).Byte(type).Zeros(5).Byte(0).I32(0xFFFFFF).Byte(1).Word(0);
        Byte(0).Byte(0).I32(0).Byte(0).Byte(0).Byte(0).Byte(0).Byte(0).Word(1);
        Ext(height).Ext(width).Word(0).Byte(0).Word(0).Word(0).Zeros(2).Pstr256(condition);
        Byte(0).Word(0).Zeros(2);
        Pstr(name).Font("Arial").Pstr("");
        return *this;
    }
    const std::string& str() const { return b_; }

private:
    std::string b_;
};

}  // namespace zenolt::labels::testing
