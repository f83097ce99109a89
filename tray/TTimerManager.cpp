/*
 * Drives every timer item from one platform timer. Each recalculation stops the platform timer,
 * recomputes its period, stamps each enabled item's last firing with the current tick and restarts
 * the timer. Each platform tick then fires the items whose own interval has passed.
 */
#include "tray/TTimerManager.h"

#include <algorithm>

namespace zenolt::tray {

TTimerManager::TTimerManager(ITickClock& clock, std::unique_ptr<IPlatformTimer> timer)
    : clock_(clock), timer_(std::move(timer)) {
    timer_->SetEnabled(false);
    timer_->SetHandler([this] { Tick(); });
}

TTimerManager::~TTimerManager() {
    // The handler is cleared and the timer is stopped before the items go, so no tick can reach
    // items that are being destroyed.
    timer_->SetEnabled(false);
    timer_->SetHandler({});
    timer_.reset();
    items_.clear();
}

void TTimerManager::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Disabling only stops later recalculations; the platform timer already running is left as it
    // is.
    if (enabled_) Recalculate();
}

TTimerItem* TTimerManager::AddItem(bool enabled, int interval, TTimerItem::Handler handler) {
    items_.push_back(std::unique_ptr<TTimerItem>(new TTimerItem(*this)));
    TTimerItem* item = items_.back().get();
    item->enabled_ = enabled;
    item->interval_ = std::clamp(interval, TTimerItem::kMinInterval, TTimerItem::kMaxInterval);
    item->handler_ = std::move(handler);
    if (enabled) Recalculate();
    return item;
}

void TTimerManager::Recalculate() {
    // While the manager is disabled nothing is computed; SetEnabled(true) recalculates once it is
    // enabled.
    if (!enabled_) return;
    // If no enabled item has a handler, the platform timer stays stopped from here.
    timer_->SetEnabled(false);
    int period = kMaxPeriod;
    bool any = false;
    const double now = clock_.TickMs();
    for (const auto& item : items_) {
        if (!item->enabled_ || !item->handler_) continue;
        any = true;
        // With items of 1000 and 200 ms the period stays 150. The 1000 ms item then fires on the
        // first tick at or after 1000 ms, which is 1050 ms.
        period = std::min(period, item->interval_);
        item->lastFired_ = now;
    }
    if (any) {
        timer_->SetInterval(period);
        timer_->SetEnabled(true);
    }
}

void TTimerManager::Tick() {
    // By index: a handler may add items or recalculate while we walk.
    for (size_t i = 0; i < items_.size(); ++i) {
        TTimerItem& item = *items_[i];
        if (!item.enabled_ || !item.handler_) continue;
        // An item fires once its interval has fully passed. A tick that comes slightly early skips
        // it until the next tick.
        if (clock_.TickMs() - item.lastFired_ < item.interval_) continue;
        TTimerItem::Handler handler = item.handler_;  // the handler may replace itself
        handler(item);
        // The stamp is taken after the handler returns, so the handler's own run time is not
        // counted toward the next interval.
        item.lastFired_ = clock_.TickMs();
    }
}

}  // namespace zenolt::tray
