/*
 * Steps an icon's animation frames with one timer item from the icon's manager. Start shows frame
 * 0 at once and then arms the timer. Each tick fires OnAnimation, asks the icon to show the frame
 * at the current index and advances the index, wrapping at the end of the list.
 */
#include "tray/TTrayIconAnimation.h"

#include "tray/TTimerManager.h"
#include "tray/TTrayIcon.h"

namespace zenolt::tray {

TTrayIconAnimation::TTrayIconAnimation(TTrayIcon& icon, TTimerManager& timers)
    : icon_(icon), timer_(timers.AddItem(false, 1000, [this](TTimerItem&) { Tick(); })) {}

void TTrayIconAnimation::SetInterval(int ms) {
    if (ms == interval_) return;
    interval_ = ms;
    if (icon_.State() == TTrayIconState::tsAnimated && icon_.Active()) Start();
}

void TTrayIconAnimation::SetIcons(std::vector<std::string> names) {
    icons_ = std::move(names);
    // Only the index resets; the timer keeps its phase and shows frame 0 on its next tick.
    if (icon_.State() == TTrayIconState::tsAnimated && icon_.Active()) index_ = 0;
}

void TTrayIconAnimation::Start() {
    timer_->SetEnabled(false);
    index_ = 0;
    // This shows frame 0 at once and leaves the index at 1 for the first timer tick.
    Tick();
    // OnAnimation may have changed the icon's state during that tick, and then the timer stays
    // off.
    if (icon_.State() == TTrayIconState::tsAnimated) {
        // The item clamps this to 55..100000 ms, so an animation interval of 10 runs at 55.
        timer_->SetInterval(interval_);
        timer_->SetEnabled(true);
    }
}

void TTrayIconAnimation::Stop() { timer_->SetEnabled(false); }

void TTrayIconAnimation::Tick() {
    try {
        if (icon_.OnAnimation) icon_.OnAnimation(icon_);
        icon_.RefreshCurrentIcon();
    } catch (const EFOpenError&) {
        // A frame that cannot be opened keeps the previous picture; the next tick goes on.
    }
    // With three frames the index runs 0, 1, 2, 0; with an empty list it stays 0.
    if (icons_.empty() || index_ + 1 >= icons_.size()) {
        index_ = 0;
    } else {
        ++index_;
    }
}

}  // namespace zenolt::tray
