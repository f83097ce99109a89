#pragma once
// Calendar times in local time, and the packed DOS date and time.
//
// Packed DOS form (32 bits): date in the high 16 bits, time in the low 16 bits.
//   date: bits 15-9 year - 1980, bits 8-5 month 1-12, bits 4-0 day 1-31
//   time: bits 15-11 hour 0-23, bits 10-5 minute 0-59, bits 4-0 second / 2

#include <cstdint>

namespace zenolt {

struct CalendarDate {
    int year = 0;   // 0 means "no date"
    int month = 0;  // 1-12
    int day = 0;    // 1-31

    bool empty() const { return year == 0; }
    bool operator==(const CalendarDate&) const = default;
};

struct LocalDateTime {
    CalendarDate date;
    int hour = 0, minute = 0, second = 0;
};

// seconds since the epoch -> local calendar time (any year the C library can represent).
LocalDateTime ToLocalDateTime(int64_t seconds);

// True when the date names a real day of the Gregorian calendar.
bool IsValidDate(const CalendarDate& date);

// The packed DOS form of a local time; 0 when the year lies outside 1980-2107.
uint32_t PackDosDateTime(const LocalDateTime& time);

// The date part of a packed DOS date and time; an empty date when it is not a real day (an
// all-zero date, month 13, 30 February, ...).
CalendarDate DateOfDosDateTime(uint32_t packed);

}  // namespace zenolt
