#pragma once
// What a find compares a name with: a substring (the default), the whole name, or a wildcard
// pattern (`*` any run of characters, `?` one character) that must match the whole name. Without
// regard to case the pattern and the names are compared in their folded forms (find/CaseFold.h).

#include <string>
#include <string_view>

namespace zenolt::find {

class NameMatcher {
public:
    enum class Mode { kSubstring, kWholeName, kWildcard };

    NameMatcher(std::string_view text, bool case_sensitive, Mode mode);

    // Text holds `*` or `?`.
    static bool HasWildcards(std::string_view text);

    // name as stored (not folded).
    bool Matches(std::string_view name) const;
    // name already folded (ignored when case_sensitive()).
    bool MatchesFolded(std::string_view folded_name) const;

    Mode mode() const { return mode_; }
    bool case_sensitive() const { return case_sensitive_; }
    // The text compared: folded unless case matters.
    const std::string& needle() const { return needle_; }
    bool MatchesEverything() const { return mode_ == Mode::kSubstring && needle_.empty(); }

private:
    bool MatchPrepared(std::string_view name) const;

    std::string needle_;
    bool case_sensitive_;
    Mode mode_;
};

// A whole-name wildcard match of name against pattern; `?` takes one UTF-8 character.
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace zenolt::find
