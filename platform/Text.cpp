/*
 * Converts and measures text as UTF-8. A validator that knows each sequence's length underlies
 * counting, cutting and decoding, and an invalid byte counts as one character of its own. Two
 * tables map the high bytes of single-byte code pages: both ways for Windows-1252 and one way for
 * code page 437. The OrUtf8 forms keep text that is already valid UTF-8.
 */
#include "platform/Text.h"

#include <array>
#include <cstdint>

namespace zenolt {
namespace {

// Length of the well-formed UTF-8 sequence starting at text[pos], or 0 when it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t pos) {
    // Callers must pass pos below text.size(), since byte(0) is read before any length check.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const size_t left = text.size() - pos;
    const uint8_t b0 = byte(0);
    if (b0 < 0x80) return 1;
    size_t len;
    // The lead byte narrows the range of its second byte, so overlong forms, surrogates and values
    // past U+10FFFF fail: "ED A0 80" fails because A0 is above 9F, while "C3 A9" gives 2.
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        if (b0 == 0xE0) lo = 0xA0;  // overlong
        if (b0 == 0xED) hi = 0x9F;  // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        if (b0 == 0xF0) lo = 0x90;  // overlong
        if (b0 == 0xF4) hi = 0x8F;  // past U+10FFFF
    } else {
        // Continuation bytes, C0, C1 and F5 to FF never start a sequence.
        return 0;
    }
    // A sequence cut off by the end of text is invalid, so the cutters and counters take its lead
    // byte as one character.
    if (left < len) return 0;
    if (byte(1) < lo || byte(1) > hi) return 0;
    for (size_t i = 2; i < len; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
    }
    return len;
}

// Length of the character at text[pos]; an invalid byte is a character of its own.
size_t CharLength(std::string_view text, size_t pos) {
    const size_t len = Utf8SequenceLength(text, pos);
    return len == 0 ? 1 : len;
}

// Windows-1252 0x80..0x9F; 0 marks the five undefined positions (kept as C1 controls).
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Code page 437 0x80..0xFF.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// len must come from Utf8SequenceLength, and each lead byte's length bits are masked off: "C3 A9"
// gives (0x03 << 6) | 0x29 = 0xE9.
char32_t DecodeUtf8At(std::string_view text, size_t pos, size_t len) {
    const auto b = [&](size_t i) {
        return static_cast<char32_t>(static_cast<uint8_t>(text[pos + i]));
    };
    switch (len) {
        case 1:
            return b(0);
        case 2:
            return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
        case 3:
            return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        default:
            return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) |
                   (b(3) & 0x3F);
    }
}

}  // namespace

void AppendUtf8(std::string* out, char32_t c) {
    // Values past U+10FFFF and surrogates become U+FFFD, so the output is always valid UTF-8; 0xE9
    // gives C3 A9.
    if (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) c = 0xFFFD;
    if (c < 0x80) {
        out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (c >> 6)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (c >> 12)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (c >> 18)));
        out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        // Stops at the first bad sequence; an empty text is valid.
        const size_t len = Utf8SequenceLength(bytes, pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string_view CutUtf8ToBytes(std::string_view text, size_t max_bytes) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t len = CharLength(text, pos);
        // A character that would cross max_bytes is dropped whole: "a" followed by C3 A9, cut to 2
        // bytes, gives "a".
        if (pos + len > max_bytes) break;
        pos += len;
    }
    return text.substr(0, pos);
}

std::string_view CutUtf8ToChars(std::string_view text, size_t max_chars) {
    size_t pos = 0;
    // Stops at max_chars characters or at the end of text, whichever comes first.
    for (size_t n = 0; n < max_chars && pos < text.size(); ++n) pos += CharLength(text, pos);
    return text.substr(0, pos);
}

size_t CountUtf8Chars(std::string_view text) {
    size_t n = 0;
    for (size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) ++n;
    return n;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // reserve is only a lower bound, since high bytes grow to two or three bytes each.
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        // Undefined positions and every other byte keep their own value as the code point.
        if (b >= 0x80 && b < 0xA0 && kCp1252High[b - 0x80] != 0) {
            AppendUtf8(&out, kCp1252High[b - 0x80]);
        } else {
            AppendUtf8(&out, b);
        }
    }
    return out;
}

std::string Cp437ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        AppendUtf8(&out, b < 0x80 ? char32_t(b) : char32_t(kCp437High[b - 0x80]));
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t len = Utf8SequenceLength(text, pos);
        if (len == 0) {  // not UTF-8: nothing to map it from
            out.push_back('?');
            ++pos;
            continue;
        }
        const char32_t c = DecodeUtf8At(text, pos, len);
        pos += len;
        // U+00A0 to U+00FF are written as the byte of the same value.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Anything else goes through a reverse search of the table; C1 code points and characters
        // outside the table become one '?' each.
        char mapped = '?';
        for (size_t i = 0; i < kCp1252High.size(); ++i) {
            if (kCp1252High[i] != 0 && kCp1252High[i] == c) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        out.push_back(mapped);
    }
    return out;
}

std::string Cp1252OrUtf8ToUtf8(std::string_view bytes) {
    // Valid UTF-8, pure ASCII included, passes unchanged, so a Windows-1252 text whose bytes
    // happen to form valid UTF-8 is taken as UTF-8.
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::string Cp437OrUtf8ToUtf8(std::string_view bytes) {
    return IsValidUtf8(bytes) ? std::string(bytes) : Cp437ToUtf8(bytes);
}

std::string AsciiUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Comparing sizes first spares the two copies when the lengths differ.
    return a.size() == b.size() && AsciiLower(a) == AsciiLower(b);
}

std::string Capitalize(std::string_view text) {
    std::string out = AsciiLower(text);
    // The rest is lowered first, so "hELLO" gives "Hello"; a text starting with a non-letter is
    // only lowered.
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

}  // namespace zenolt
