/*
 * Provides helpers for directory listings: the default way to open a file, the sort order of
 * names, and wildcard matching of names against a mask.
 */
#include "platform/FileSystem.h"

#include <algorithm>

#include "platform/FileByteSource.h"

namespace zenolt {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

}  // namespace

std::unique_ptr<ByteSource> FileSystem::OpenFile(const std::string& path) {
    return FileByteSource::Open(path);
}

// Example: "b" sorts after "A", and "ab" before "ABC" because the shorter name wins when one is a
// case-blind prefix of the other. "ABC" sorts before "abc" since 'A' is 65 and 'a' is 97. Bytes
// above 127 compare unsigned, after all ASCII.
bool DirNameLess(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
        const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool MatchesMask(const std::string& name, const std::string& mask) {
    // Without this shortcut, "*.*" would demand a dot in the name.
    if (mask == "*.*" || mask == "*") return true;
    // Iterative wildcard match with one backtracking point for the last '*'.
    size_t n = 0, m = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || Lower(mask[m]) == Lower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string::npos) {
            // On a mismatch after a star, that star swallows one more name character and the mask
            // is retried from after it. Example: "*.TXT" on "a.b.txt" fails at "b" after the first
            // dot, so the star extends until ".txt" matches.
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars match an empty remainder; an empty mask matches only an empty name.
    return m == mask.size();
}

}  // namespace zenolt
