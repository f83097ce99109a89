#pragma once
// The text question of the quick search, behind an interface so that tests can answer it.

#include <string>

namespace zenolt {

class SearchInput {
public:
    virtual ~SearchInput() = default;
    // Shows caption, prompt and *text in an input box; true when the user pressed OK, with
    // *text as typed (not trimmed).
    virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                            std::string* text) = 0;
};

}  // namespace zenolt
