// Field value codecs: text, numbers, dates and logicals in their fixed-width ASCII forms.
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"
#include "store/DbfTable.h"

namespace zenolt {

namespace {

// Empty when the field reaches past the record, so each getter then gives its empty result: "", 0,
// 0.0 or false.
std::string_view Raw(const DbfField& f, std::string_view record) {
    if (size_t(f.offset) + f.width > record.size()) return {};
    return record.substr(f.offset, f.width);
}

// Blanks and NULs are padding at both ends; a field of only these parses as empty.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

void Put(const DbfField& f, std::string* record, std::string_view bytes) {
    // bytes.size() <= f.width; right-aligned numbers are passed already padded.
    if (!bytes.empty()) std::memcpy(record->data() + f.offset, bytes.data(), bytes.size());
    // The rest of the field is blank-filled, so no byte of the previous value stays behind.
    std::memset(record->data() + f.offset + bytes.size(), ' ', f.width - bytes.size());
}

}  // namespace

std::string GetText(const DbfField& f, std::string_view record) {
    return std::string(TrimFieldBlanks(Raw(f, record)));
}

int64_t GetInt64(const DbfField& f, std::string_view record) {
    std::string s(Trimmed(Raw(f, record)));
    if (s.empty()) return 0;
    // A fraction or exponent goes through GetDouble and rounds half away from zero: "12.5" gives
    // 13, "-2.5" gives -3.
    if (s.find_first_of(".eE") != std::string::npos) {
        double d = GetDouble(f, record);
        // Values outside what int64_t holds read as 0.
        if (!(d > -9.2e18 && d < 9.2e18)) return 0;
        return int64_t(std::llround(d));
    }
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // Overflow (ERANGE) or no leading digits reads as 0; trailing characters are ignored, so
    // "12ab" gives 12.
    if (errno != 0 || end == s.c_str()) return 0;
    return int64_t(v);
}

int GetInt(const DbfField& f, std::string_view record) {
    int64_t v = GetInt64(f, record);
    // A value outside the int range reads as 0, not as a cut-down value.
    if (v > INT32_MAX || v < INT32_MIN) return 0;
    return int(v);
}

double GetDouble(const DbfField& f, std::string_view record) {
    std::string s(Trimmed(Raw(f, record)));
    if (s.empty()) return 0.0;
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // Unparseable text, "inf" and "nan" all read as 0.0.
    if (end == s.c_str() || !std::isfinite(d)) return 0.0;
    return d;
}

DbfDate GetDate(const DbfField& f, std::string_view record) {
    return DbfDate::FromField(Raw(f, record));
}

bool GetLogical(const DbfField& f, std::string_view record) {
    std::string_view r = Raw(f, record);
    // Only T, t, Y or y in the first byte is true; blank, F and N are false.
    return !r.empty() && (r[0] == 'T' || r[0] == 't' || r[0] == 'Y' || r[0] == 'y');
}

bool IsBlank(const DbfField& f, std::string_view record) { return Trimmed(Raw(f, record)).empty(); }

void SetText(const DbfField& f, std::string* record, std::string_view value) {
    Put(f, record, CutUtf8ToBytes(value, f.width));
}

void SetInt64(const DbfField& f, std::string* record, int64_t value) {
    char buf[64];
    int n;
    if (f.decimals == 0) {
        // Right-aligned decimal digits, written by hand: this runs for every numeric field of
        // every appended record.
        uint64_t v = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
        char* end = buf + sizeof buf;
        char* p = end;
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (value < 0) *--p = '-';
        // Width 5, value -42: digits "42", then "-42", len 3, stored as "  -42".
        size_t len = size_t(end - p);
        if (len > f.width) {
            Put(f, record, std::string(f.width, '*'));  // the xBase overflow form
            return;
        }
        char* dst = record->data() + f.offset;
        std::memset(dst, ' ', f.width - len);
        std::memcpy(dst + f.width - len, p, len);
        return;
    }
    // The integer part takes width - decimals - 1 columns, then a point and zeros follow: width 8,
    // decimals 2, value 5 gives "    5.00".
    n = std::snprintf(buf, sizeof buf, "%*" PRId64 ".%0*d", int(f.width) - f.decimals - 1, value,
                      int(f.decimals), 0);
    if (n < 0 || size_t(n) > f.width) {
        Put(f, record, std::string(f.width, '*'));  // the xBase overflow form
        return;
    }
    Put(f, record, std::string_view(buf, size_t(n)));
}

void SetDouble(const DbfField& f, std::string* record, double value) {
    if (!std::isfinite(value)) {
        Put(f, record, std::string(f.width, '*'));
        return;
    }
    char buf[512];
    // Right-aligned, with f.decimals digits after the point: width 6, decimals 2 and 3.14159 give
    // "  3.14".
    int n = std::snprintf(buf, sizeof buf, "%*.*f", int(f.width), int(f.decimals), value);
    // n is the length snprintf needed even when buf cut it short, so anything wider than the field
    // takes the star form.
    if (n < 0 || size_t(n) > f.width) {
        Put(f, record, std::string(f.width, '*'));
        return;
    }
    Put(f, record, std::string_view(buf, size_t(n)));
}

void SetDate(const DbfField& f, std::string* record, const DbfDate& value) {
    // The date's field text is cut to the field width.
    Put(f, record, value.ToField().substr(0, f.width));
}

void SetLogical(const DbfField& f, std::string* record, bool value) {
    Put(f, record, value ? "T" : "F");
}

void SetBlank(const DbfField& f, std::string* record) { Put(f, record, {}); }

}  // namespace zenolt
