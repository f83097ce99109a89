#include "find/CaseFold.h"

#include <cstdint>

namespace zenolt::find {
namespace {

// Pairs where the upper-case letter is even and its lower-case letter the next code point.
bool EvenUpperPair(char32_t c) {
    return (c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
           (c >= 0x014A && c <= 0x0177) || (c >= 0x0460 && c <= 0x0481) ||
           (c >= 0x048A && c <= 0x04BF) || (c >= 0x04D0 && c <= 0x04FF) ||
           (c >= 0x03D8 && c <= 0x03EF);
}

// Pairs where the upper-case letter is odd.
bool OddUpperPair(char32_t c) {
    return (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E) ||
           (c >= 0x04C1 && c <= 0x04CE);
}

}  // namespace

char32_t FoldCodePoint(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    if (c < 0x100) {
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
        if (c == 0xB5) return 0x03BC;  // micro sign folds to Greek mu
        return c;
    }
    if (c < 0x180) {
        if (c == 0x0130) return 'i';     // capital I with dot above
        if (c == 0x0178) return 0x00FF;  // capital Y with diaeresis
        if (c == 0x017F) return 's';     // long s
        if (EvenUpperPair(c)) return c | 1;
        if (OddUpperPair(c)) return (c & 1) ? c + 1 : c;
        return c;
    }
    if (c >= 0x0370 && c < 0x0400) {
        if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return c + 0x20;
        if (c == 0x0386) return 0x03AC;
        if (c >= 0x0388 && c <= 0x038A) return c + 0x25;
        if (c == 0x038C) return 0x03CC;
        if (c == 0x038E || c == 0x038F) return c + 0x3F;
        if (c == 0x03C2) return 0x03C3;  // final sigma
        if (EvenUpperPair(c)) return c | 1;
        return c;
    }
    if (c >= 0x0400 && c < 0x0500) {
        if (c <= 0x040F) return c + 0x50;
        if (c <= 0x042F) return c + 0x20;
        if (c == 0x04C0) return 0x04CF;
        if (EvenUpperPair(c)) return c | 1;
        if (OddUpperPair(c)) return (c & 1) ? c + 1 : c;
        return c;
    }
    return c;
}

void AppendFolded(std::string_view text, std::string* out) {
    // Folding never makes a character longer: room for the whole text, cut to size after.
    const size_t start = out->size();
    out->resize(start + text.size());
    auto* o = reinterpret_cast<unsigned char*>(out->data() + start);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            *o++ = (b >= 'A' && b <= 'Z') ? b + 0x20 : b;
            ++p;
            continue;
        }
        // Only two-byte sequences (up to U+07FF) have foldings here; longer ones pass through.
        if (b >= 0xC2 && b <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const char32_t c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
            const char32_t f = FoldCodePoint(c);
            if (f < 0x80) {
                *o++ = static_cast<unsigned char>(f);
            } else {
                *o++ = static_cast<unsigned char>(0xC0 | (f >> 6));
                *o++ = static_cast<unsigned char>(0x80 | (f & 0x3F));
            }
            p += 2;
            continue;
        }
        *o++ = b;
        ++p;
    }
    out->resize(size_t(reinterpret_cast<char*>(o) - out->data()));
}

std::string Folded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendFolded(text, &out);
    return out;
}

}  // namespace zenolt::find
