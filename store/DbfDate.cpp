/*
 * Converts DbfDate between its fields, the 8-byte YYYYMMDD field text and ISO display text.
 * FromField and ToField both check IsValid, so an unreadable or impossible date becomes the empty
 * date or 8 blanks.
 */
#include "store/DbfDate.h"

#include <cstdio>

namespace zenolt {

namespace {
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12 here: IsValid checks the month before it calls DaysIn, so kDays[m - 1] stays
    // in range.
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
}  // namespace

bool DbfDate::IsValid() const {
    // An empty date is valid only with month and day also zero; year 0 with a month set is
    // rejected.
    if (IsEmpty()) return month == 0 && day == 0;
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysIn(year, month);
}

std::string DbfDate::ToField() const {
    if (IsEmpty() || !IsValid()) return std::string(8, ' ');
    // By hand: every file record of a scan stores a date.
    char buf[8];
    int values[3] = {year, month, day};
    int widths[3] = {4, 2, 2};
    char* p = buf;
    for (int i = 0; i < 3; ++i) {
        int v = values[i];
        // Digits are filled from the right, so the year 7 becomes "0007".
        for (int k = widths[i] - 1; k >= 0; --k) {
            p[k] = char('0' + v % 10);
            v /= 10;
        }
        p += widths[i];
    }
    return std::string(buf, 8);
}

DbfDate DbfDate::FromField(std::string_view bytes) {
    if (bytes.size() != 8) return {};
    int v[8];
    for (size_t i = 0; i < 8; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return {};
        v[i] = bytes[i] - '0';
    }
    DbfDate d{v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]};
    // Digits that parse but name no real day, such as month 13 or a 30th of February, give the
    // empty date.
    return d.IsValid() ? d : DbfDate{};
}

std::string DbfDate::ToIsoText() const {
    if (IsEmpty()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

}  // namespace zenolt
