#pragma once
// Simple (one character to one character) case folding of UTF-8 names, for finding names
// without regard to case. Covered: ASCII, Latin-1 Supplement, Latin Extended-A, Greek and Coptic
// (the modern letters, final sigma folds to sigma) and Cyrillic (U+0400-U+04FF). Other
// characters, and bytes that are not valid UTF-8, are kept as they are. Full foldings that change
// the number of characters (German sharp s to "ss") are not made, so "Straße" does not find
// "STRASSE".

#include <string>
#include <string_view>

namespace zenolt::find {

// The folded form of one code point (the code point itself when it has none).
char32_t FoldCodePoint(char32_t c);

// Appends the folded form of text to *out.
void AppendFolded(std::string_view text, std::string* out);
std::string Folded(std::string_view text);

}  // namespace zenolt::find
