/*
 * Checks three things: how epoch seconds become a local calendar date and hour, how such a date
 * and time packs into the 32-bit DOS form and back, and which packed dates count as no day at all.
 * It also checks the fake clock. The zone test sets TZ and calls tzset before converting, then
 * unsets TZ and calls tzset again, so later tests run in the default zone.
 */
#include "platform/LocalTime.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Clock.h"

namespace zenolt {
namespace {

TEST(LocalTimeTest, ConvertsInTheLocalZone) {
    // The final 1 overwrites any TZ already set, so the expected hours hold whatever zone the
    // machine uses.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const LocalDateTime t = ToLocalDateTime(1700000000);  // 2023-11-14 22:13:20 UTC
    EXPECT_EQ(t.date, (CalendarDate{2023, 11, 14}));
    // Berlin is UTC+1 in November, so 22:13:20 UTC is 23:13 local time and still the 14th.
    EXPECT_EQ(t.hour, 23);
    // 2800 s is 46 min 40 s later, giving 23:00:00 UTC. That is 00:00 in Berlin, so the date rolls
    // to the 15th.
    const LocalDateTime late = ToLocalDateTime(1700002800);  // past midnight in Berlin
    EXPECT_EQ(late.date, (CalendarDate{2023, 11, 15}));
    // Dates outside the DOS range are still real dates.
    EXPECT_EQ(ToLocalDateTime(0).date, (CalendarDate{1970, 1, 1}));
    // The count is above the signed 32-bit maximum of 2147483648 and still converts to a real
    // year.
    EXPECT_EQ(ToLocalDateTime(4200000000).date.year, 2103);
    unsetenv("TZ");
    tzset();
}

TEST(LocalTimeTest, PackedDosForm) {
    const LocalDateTime t{{2001, 2, 3}, 4, 5, 7};
    const uint32_t packed = PackDosDateTime(t);
    // The date sits in the high half: the year offset from 1980 from bit 9 up (2001 - 1980 = 21),
    // the month from bit 5 and the day in the low five bits.
    EXPECT_EQ(packed >> 16, (21u << 9) | (2u << 5) | 3u);
    // The time keeps seconds halved, so the odd 7 seconds store as 3 and one second is lost.
    EXPECT_EQ(packed & 0xFFFF, (4u << 11) | (5u << 5) | 3u);
    EXPECT_EQ(DateOfDosDateTime(packed), (CalendarDate{2001, 2, 3}));
    // 1979 is before 1980 and 2108 is past 1980 + 127 = 2107, so neither year fits the 7-bit
    // offset and both pack to zero.
    EXPECT_EQ(PackDosDateTime({{1979, 12, 31}, 0, 0, 0}), 0u);
    EXPECT_EQ(PackDosDateTime({{2108, 1, 1}, 0, 0, 0}), 0u);
}

TEST(LocalTimeTest, InvalidPackedDatesAreEmpty) {
    struct Case {
        uint32_t date;
        bool valid;
    };
    const Case cases[] = {
        {0, false},                              // all zero: month 0, day 0
        {(20u << 9) | (13u << 5) | 1u, false},   // month 13
        {(21u << 9) | (2u << 5) | 29u, false},   // 29 Feb 2001
        {(20u << 9) | (2u << 5) | 29u, true},    // 29 Feb 2000
        {(0u << 9) | (1u << 5) | 1u, true},      // 1 Jan 1980
        {(127u << 9) | (12u << 5) | 31u, true},  // 31 Dec 2107
    };
    for (const Case& c : cases) {
        // Each date goes into the high 16 bits with a zero time. A case is valid when
        // DateOfDosDateTime gives a non-empty date.
        EXPECT_EQ(!DateOfDosDateTime(c.date << 16).empty(), c.valid) << std::hex << c.date;
    }
}

TEST(ClockTest, FakeClockMoves) {
    // The fake clock starts 365 days of seconds after the epoch.
    FakeClock clock(86400 * 365);
    const auto start = clock.Steady();
    clock.Advance(std::chrono::milliseconds(2500));
    EXPECT_EQ(clock.Steady() - start, std::chrono::milliseconds(2500));
    // Now counts whole seconds, so the 2500 ms advance adds 2, not 3.
    EXPECT_EQ(clock.Now(), 86400 * 365 + 2);
}

}  // namespace
}  // namespace zenolt
