#pragma once
// Text helpers shared by every reader of outside text: UTF-8 checks and cuts at character
// boundaries, and the two single-byte code pages met in outside files (Windows-1252 in title and
// layout files, code page 437 in archive names).

#include <cstddef>
#include <string>
#include <string_view>

namespace zenolt {

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// The longest prefix of a UTF-8 string that is at most max_bytes long and ends on a character
// boundary. Bytes that are not valid UTF-8 count as one character each.
std::string_view CutUtf8ToBytes(std::string_view text, size_t max_bytes);

// The first max_chars characters of a UTF-8 string (invalid bytes count as one character each).
std::string_view CutUtf8ToChars(std::string_view text, size_t max_chars);

// Number of characters in a UTF-8 string (invalid bytes count as one character each).
size_t CountUtf8Chars(std::string_view text);

// Appends one character as UTF-8; a surrogate or a value past U+10FFFF becomes U+FFFD, so the
// result is always valid UTF-8.
void AppendUtf8(std::string* out, char32_t code_point);

std::string Cp1252ToUtf8(std::string_view bytes);
std::string Cp437ToUtf8(std::string_view bytes);

// Encodes UTF-8 text as Windows-1252; a character the code page cannot hold becomes "?".
std::string Utf8ToCp1252(std::string_view text);

// Text from outside: kept as it is when it is valid UTF-8, otherwise decoded from the given
// single-byte code page.
std::string Cp1252OrUtf8ToUtf8(std::string_view bytes);
std::string Cp437OrUtf8ToUtf8(std::string_view bytes);

// First character upper case, every other lower case; only the ASCII letters change.
std::string Capitalize(std::string_view text);

// ASCII-only case changes (other bytes, UTF-8 sequences included, stay as they are).
std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Removes trailing blanks (spaces only, as xBase pads character fields).
std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace zenolt
