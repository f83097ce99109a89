#pragma once
// Substring search through the name index's names section (NUL-separated names): each name that
// holds the needle is reported once, at its first match. SIMD (AVX2) where the processor has it.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace zenolt::find {

// The first occurrence of needle in [begin, end), or nullptr. needle is not empty.
const char* FindBytes(const char* begin, const char* end, std::string_view needle);

// Calls hit(match) for the first match in each name; hit returns false to stop. Names end with
// NUL; needle is not empty and holds no NUL.
template <typename Hit>
void ForEachNameHolding(const char* begin, const char* end, std::string_view needle, Hit hit) {
    const char* p = begin;
    while (p < end) {
        const char* m = FindBytes(p, end, needle);
        if (m == nullptr || !hit(m)) return;
        const void* nul = std::memchr(m + needle.size(), 0, size_t(end - m) - needle.size());
        if (nul == nullptr) return;
        p = static_cast<const char*>(nul) + 1;
    }
}

}  // namespace zenolt::find
