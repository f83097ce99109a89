/*
 * Decides whether a name matches a find's text as a substring, the whole name or a wildcard
 * pattern. The constructor folds the needle once unless case matters; Matches folds each name the
 * same way, while MatchesFolded takes names already folded, so MatchPrepared always compares two
 * strings in the same form.
 */
#include "find/NameMatcher.h"

#include "find/CaseFold.h"

namespace zenolt::find {
namespace {

// Bytes in the UTF-8 character starting at s[i] (1 for a stray byte).
size_t CharLength(std::string_view s, size_t i) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC3 gives 2, 0xE2 gives 3, and a continuation byte such as
    // 0x80 (below 0xC0) counts alone.
    size_t n = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the string, or one with a bad continuation byte, counts as
    // 1, so callers never step past the end.
    if (i + n > s.size()) return 1;
    for (size_t k = 1; k < n; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // Greedy with one backtrack point: the last `*` seen and where its run would end next.
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            resume = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharLength(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star;
            resume += CharLength(name, resume);
            n = resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

NameMatcher::NameMatcher(std::string_view text, bool case_sensitive, Mode mode)
    : needle_(case_sensitive ? std::string(text) : Folded(text)),
      case_sensitive_(case_sensitive),
      mode_(mode) {}

bool NameMatcher::HasWildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool NameMatcher::Matches(std::string_view name) const {
    if (case_sensitive_) return MatchPrepared(name);
    return MatchPrepared(Folded(name));
}

bool NameMatcher::MatchesFolded(std::string_view folded_name) const {
    return MatchPrepared(folded_name);
}

bool NameMatcher::MatchPrepared(std::string_view name) const {
    switch (mode_) {
        case Mode::kSubstring:
            return name.find(needle_) != std::string_view::npos;
        case Mode::kWholeName:
            return name == needle_;
        case Mode::kWildcard:
            return WildcardMatch(needle_, name);
    }
    return false;
}

}  // namespace zenolt::find
