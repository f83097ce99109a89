#pragma once
// The clock behind an interface, so tests can fix "today" and move time.

#include <chrono>
#include <cstdint>

#include "platform/LocalTime.h"

namespace zenolt {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since the epoch.
    virtual int64_t Now() const = 0;
    // Monotonic time for intervals.
    virtual std::chrono::steady_clock::time_point Steady() const = 0;

    CalendarDate Today() const { return ToLocalDateTime(Now()).date; }
};

class SystemClock : public Clock {
public:
    int64_t Now() const override;
    std::chrono::steady_clock::time_point Steady() const override;
};

Clock& DefaultClock();

// A clock that stands still until moved.
class FakeClock : public Clock {
public:
    explicit FakeClock(int64_t now = 0) : now_(now) {}
    int64_t Now() const override { return now_; }
    std::chrono::steady_clock::time_point Steady() const override { return steady_; }
    void Advance(std::chrono::milliseconds step) {
        steady_ += step;
        now_ += std::chrono::duration_cast<std::chrono::seconds>(step).count();
    }
    void SetNow(int64_t now) { now_ = now; }

private:
    int64_t now_;
    std::chrono::steady_clock::time_point steady_{};
};

}  // namespace zenolt
