#pragma once
// The frames and speed of a tray icon's animated state. Runs exactly while its icon is active
// and in state tsAnimated; each tick fires OnAnimation, shows the current frame, then moves on.

#include <string>
#include <vector>

#include "tray/TTimerItem.h"
#include "tray/TrayTypes.h"

namespace zenolt::tray {

class TTrayIcon;
class TTimerManager;

class TTrayIconAnimation {
public:
    TTrayIconAnimation(TTrayIcon& icon, TTimerManager& timers);
    TTrayIconAnimation(const TTrayIconAnimation&) = delete;
    TTrayIconAnimation& operator=(const TTrayIconAnimation&) = delete;

    int Interval() const { return interval_; }
    // A changed interval restarts a running animation at frame 0.
    void SetInterval(int ms);
    const std::vector<std::string>& Icons() const { return icons_; }
    // A new list restarts a running animation's count at frame 0.
    void SetIcons(std::vector<std::string> names);
    TTrayIconAnimationOptions Options() const { return options_; }
    void SetOptions(TTrayIconAnimationOptions options) { options_ = options; }

    // The frame the next tick shows.
    size_t FrameIndex() const { return index_; }

    void Start();
    void Stop();

private:
    void Tick();

    TTrayIcon& icon_;
    int interval_ = 1000;
    std::vector<std::string> icons_;
    TTrayIconAnimationOptions options_ = TTrayIconAnimationOptions::aoIconsAreFiles;
    TTimerItem* timer_;
    size_t index_ = 0;
};

}  // namespace zenolt::tray
