/*
 * Converts between epoch seconds, calendar dates and the packed DOS date and time, rejecting dates
 * that name no real day.
 */
#include "platform/LocalTime.h"

#include <ctime>

namespace zenolt {

LocalDateTime ToLocalDateTime(int64_t seconds) {
    LocalDateTime result;
    const time_t t = static_cast<time_t>(seconds);
    struct tm tm;
    // On failure the result keeps its empty date and midnight.
    if (localtime_r(&t, &tm) == nullptr) return result;
    result.date = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    result.hour = tm.tm_hour;
    result.minute = tm.tm_min;
    result.second = tm.tm_sec;
    return result;
}

bool IsValidDate(const CalendarDate& date) {
    if (date.year < 1 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1) {
        return false;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Example: 1900 is not a leap year, but 2000 is.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int days = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    return date.day <= days;
}

uint32_t PackDosDateTime(const LocalDateTime& time) {
    if (time.date.year < 1980 || time.date.year > 2107) return 0;
    // Example: 2024-03-15 packs to date 0x586F, from year 44 << 9, month 3 << 5 and day 15.
    const uint32_t date = uint32_t(time.date.year - 1980) << 9 | uint32_t(time.date.month) << 5 |
                          uint32_t(time.date.day);
    // Seconds are halved and odd ones lost: 13:45:31 packs to 0x6DAF with second field 15, read
    // back as 30. With the date above the whole value is 0x586F6DAF.
    const uint32_t clock =
        uint32_t(time.hour) << 11 | uint32_t(time.minute) << 5 | uint32_t(time.second / 2);
    return date << 16 | clock;
}

CalendarDate DateOfDosDateTime(uint32_t packed) {
    const uint32_t date = packed >> 16;
    // Seven year bits cover 1980-2107. The month field can hold 0-15, so 0 (as from a packed 0)
    // and 13-15 fail IsValidDate.
    const CalendarDate result{int(date >> 9) + 1980, int(date >> 5 & 0x0F), int(date & 0x1F)};
    return IsValidDate(result) ? result : CalendarDate{};
}

}  // namespace zenolt
