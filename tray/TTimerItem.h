#pragma once
// One millisecond timer served by a TTimerManager. Created only by TTimerManager::AddItem.

#include <functional>

namespace zenolt::tray {

class TTimerManager;

class TTimerItem {
public:
    using Handler = std::function<void(TTimerItem& sender)>;

    static constexpr int kMinInterval = 55;
    static constexpr int kMaxInterval = 100000;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    // Values outside 55..100000 ms are brought into that range.
    void SetInterval(int ms);

    const Handler& OnTimer() const { return handler_; }
    double LastFired() const { return lastFired_; }

private:
    friend class TTimerManager;
    explicit TTimerItem(TTimerManager& manager) : manager_(manager) {}

    TTimerManager& manager_;
    bool enabled_ = false;
    int interval_ = 1000;
    Handler handler_;
    double lastFired_ = 0;
};

}  // namespace zenolt::tray
