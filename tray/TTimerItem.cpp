/*
 * Setters for one timer item; each change that matters asks the manager to recalculate, which
 * restarts the count of every enabled item.
 */
#include "tray/TTimerItem.h"

#include <algorithm>

#include "tray/TTimerManager.h"

namespace zenolt::tray {

void TTimerItem::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    manager_.Recalculate();
}

void TTimerItem::SetInterval(int ms) {
    // For example, 10 becomes 55 and 200000 becomes 100000, before the comparison with the stored
    // value.
    ms = std::clamp(ms, kMinInterval, kMaxInterval);
    if (ms == interval_) return;
    interval_ = ms;
    if (enabled_) manager_.Recalculate();
}

}  // namespace zenolt::tray
