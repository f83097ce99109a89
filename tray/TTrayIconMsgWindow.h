#pragma once
// The receiver of the notification area's messages for one tray icon. It turns mouse
// notifications into the icon's events, tells a click from a double-click (400 ms wait when a
// double-click handler is assigned), polls every 70 ms whether the cursor has left the icon
// (3 pixels away from the last reported point on either axis), and runs deferred calls.
//
// Messages (first parameter, second parameter):
//   17  query end of session  -> result 1
//   22  end of session (ending != 0) -> the icon is removed
//   1124 callback (icon id, mouse message 512..521)
//   1125 deferred call

#include <cstdint>

#include "tray/TTimerItem.h"
#include "tray/TrayTypes.h"

namespace zenolt::tray {

class TTrayIcon;
class TTimerManager;

class TTrayIconMsgWindow {
public:
    static constexpr int kClickWaitMs = 400;
    static constexpr int kExitPollMs = 70;
    static constexpr int kExitDistance = 3;

    TTrayIconMsgWindow(TTrayIcon& icon, TTimerManager& timers);
    TTrayIconMsgWindow(const TTrayIconMsgWindow&) = delete;
    TTrayIconMsgWindow& operator=(const TTrayIconMsgWindow&) = delete;

    // The window procedure: every other message gives 0.
    intptr_t HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

    bool ClickPending() const { return clickTimer_->Enabled(); }
    bool MouseInside() const { return mouseInside_; }
    bool ExitPollRunning() const { return exitTimer_->Enabled(); }
    TrayPoint LastCursor() const { return lastCursor_; }
    // 0 left, 1 right, 2 middle.
    int LastButton() const { return lastButton_; }

private:
    void MouseNotification(unsigned mouseMessage);
    void ButtonDown(int button);
    void ClickDispatch();
    void ExitPoll();

    TTrayIcon& icon_;
    int lastButton_ = 0;
    bool doubleClick_ = false;
    TTimerItem* clickTimer_;
    TTimerItem* exitTimer_;
    TrayPoint lastCursor_;
    bool mouseInside_ = false;
};

}  // namespace zenolt::tray
