/*
 * Wall time comes from std::time and intervals from steady_clock; DefaultClock returns one
 * function-local SystemClock, built on first use.
 */
#include "platform/Clock.h"

#include <ctime>

namespace zenolt {

int64_t SystemClock::Now() const { return static_cast<int64_t>(std::time(nullptr)); }

std::chrono::steady_clock::time_point SystemClock::Steady() const {
    return std::chrono::steady_clock::now();
}

Clock& DefaultClock() {
    static SystemClock clock;
    return clock;
}

}  // namespace zenolt
