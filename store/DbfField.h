#pragma once
// One field descriptor of a DBF table and the rules that turn its bytes into values.
//
// Value rules (every type pads to its width):
//   C  UTF-8 bytes, blank padded on the right; a longer value is cut at the last whole UTF-8
//      character that fits. Read back with trailing blanks removed.
//   N  ASCII number right-aligned in the width ("   -1", "  12.50"); blank when empty (reads 0).
//      Small-integer rule: width <= 4 and no decimals reads as int, everything else as double.
//      Integers up to 20 digits are also readable exactly as int64.
//   D  "YYYYMMDD" or 8 blanks (DbfDate).
//   L  "T"/"Y" true, "F"/"N" false, "?" or blank undefined (reads false).
//   M  10 bytes: the first FPT block number in ASCII digits right-aligned, blanks when empty.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zenolt {

struct DbfField {
    std::string name;   // upper case, at most 10 bytes
    char type = 'C';    // 'C', 'N', 'D', 'L', 'M'
    uint8_t width = 0;  // bytes in the record (D 8, L 1, M 10)
    uint8_t decimals = 0;
    uint32_t offset = 0;  // from the start of the record; byte 0 is the deletion mark

    // The small-integer rule: N with width <= 4 and no decimals.
    bool IsSmallInteger() const { return type == 'N' && width <= 4 && decimals == 0; }
};

// A field's bytes without the trailing blanks that pad it. Wide fields are mostly padding, so
// the blanks are skipped eight at a time.
inline std::string_view TrimFieldBlanks(std::string_view s) {
    static const char kBlanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    size_t n = s.size();
    while (n >= 8 && std::memcmp(s.data() + n - 8, kBlanks, 8) == 0) n -= 8;
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// Shorthands for table layouts built in code.
inline DbfField CharField(std::string name, uint8_t width) {
    return {std::move(name), 'C', width, 0, 0};
}
inline DbfField NumField(std::string name, uint8_t width, uint8_t decimals = 0) {
    return {std::move(name), 'N', width, decimals, 0};
}
inline DbfField DateField(std::string name) { return {std::move(name), 'D', 8, 0, 0}; }
inline DbfField LogicalField(std::string name) { return {std::move(name), 'L', 1, 0, 0}; }
inline DbfField MemoField(std::string name) { return {std::move(name), 'M', 10, 0, 0}; }

}  // namespace zenolt
