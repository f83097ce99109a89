#pragma once
// Serves any number of millisecond timers from one platform timer. The platform timer ticks
// at the smallest interval of the enabled items but at least every 150 ms; on each tick every
// enabled item whose interval has passed since its last firing fires, in creation order.
// Every recalculation restarts the count of every enabled item.

#include <memory>
#include <vector>

#include "tray/TTimerItem.h"
#include "tray/TrayServices.h"

namespace zenolt::tray {

class TTimerManager {
public:
    static constexpr int kMaxPeriod = 150;

    TTimerManager(ITickClock& clock, std::unique_ptr<IPlatformTimer> timer);
    ~TTimerManager();
    TTimerManager(const TTimerManager&) = delete;
    TTimerManager& operator=(const TTimerManager&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // A new item, owned by the manager and appended to its list.
    TTimerItem* AddItem(bool enabled, int interval, TTimerItem::Handler handler);

    // The platform timer's handler.
    void Tick();

private:
    friend class TTimerItem;
    void Recalculate();

    ITickClock& clock_;
    std::unique_ptr<IPlatformTimer> timer_;
    bool enabled_ = false;
    std::vector<std::unique_ptr<TTimerItem>> items_;
};

}  // namespace zenolt::tray
