#pragma once
// A calendar date without time of day, as a D field holds it ("YYYYMMDD", or 8 blanks when
// empty). A default-constructed date is empty.

#include <string>
#include <string_view>

namespace zenolt {

struct DbfDate {
    int year = 0;   // 1..9999; 0 means empty
    int month = 0;  // 1..12
    int day = 0;    // 1..31

    bool IsEmpty() const { return year == 0; }
    // True for an empty date or a real calendar date.
    bool IsValid() const;

    // "YYYYMMDD", or 8 blanks for an empty date.
    std::string ToField() const;
    // Parses the 8 bytes of a D field; blanks, zeros and anything unreadable give an empty date.
    static DbfDate FromField(std::string_view bytes);
    // "YYYY-MM-DD" as the program shows dates (lists, labels, the command line); "" when empty.
    std::string ToIsoText() const;

    friend bool operator==(const DbfDate&, const DbfDate&) = default;
};

}  // namespace zenolt
