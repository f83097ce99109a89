/*
 * Finds the first occurrence of a byte string in a range, choosing at run time between memchr for
 * one byte, an AVX2 loop and memmem. FindBytes returns early when the range is shorter than the
 * needle.
 */
#include "find/NameScan.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace zenolt::find {
namespace {

const char* Portable(const char* begin, const char* end, std::string_view needle) {
    return static_cast<const char*>(
        memmem(begin, size_t(end - begin), needle.data(), needle.size()));
}

#if defined(__x86_64__)
// Compares the needle's first and last bytes at 32 positions at once; only positions where both
// agree are compared in full.
__attribute__((target("avx2"))) const char* Avx2(const char* begin, const char* end,
                                                 std::string_view needle) {
    const size_t k = needle.size();
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[k - 1]);
    const char* p = begin;
    // Each step reads 32 bytes at p and at p + k - 1.
    while (end - p >= static_cast<ptrdiff_t>(k - 1 + 32)) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k - 1));
        uint32_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            // First and last bytes already agree, so only the k-2 middle bytes remain; a needle of
            // 2 bytes has none.
            if (k <= 2 || memcmp(p + bit + 1, needle.data() + 1, k - 2) == 0) return p + bit;
            mask &= mask - 1;
        }
        p += 32;
    }
    // The tail too short for a full step goes to memmem from p, so no position is skipped.
    return Portable(p, end, needle);
}

bool HasAvx2() {
    // The processor is asked once; later calls reuse the cached answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

}  // namespace

const char* FindBytes(const char* begin, const char* end, std::string_view needle) {
    if (end - begin < static_cast<ptrdiff_t>(needle.size())) return nullptr;
    if (needle.size() == 1) {
        return static_cast<const char*>(memchr(begin, needle[0], size_t(end - begin)));
    }
#if defined(__x86_64__)
    if (HasAvx2()) return Avx2(begin, end, needle);
#endif
    return Portable(begin, end, needle);
}

}  // namespace zenolt::find
