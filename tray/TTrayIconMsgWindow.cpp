/*
 * Turns the notification area's messages into the icon's events. Mouse moves record the cursor and
 * drive enter, move and exit. The exit is found by polling the cursor with a timer item. Button
 * presses become clicks, reported after a wait when a double-click handler exists, or as a
 * deferred call otherwise. The deferred-call message runs the icon's pending deferred procedure.
 */
#include "tray/TTrayIconMsgWindow.h"

#include <cstdlib>

#include "tray/TTimerManager.h"
#include "tray/TTrayIcon.h"

namespace zenolt::tray {

TTrayIconMsgWindow::TTrayIconMsgWindow(TTrayIcon& icon, TTimerManager& timers)
    : icon_(icon),
      clickTimer_(timers.AddItem(false, kClickWaitMs, [this](TTimerItem&) { ClickDispatch(); })),
      exitTimer_(timers.AddItem(false, kExitPollMs, [this](TTimerItem&) { ExitPoll(); })) {}

intptr_t TTrayIconMsgWindow::HandleMessage(unsigned message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case msg::kQueryEndSession:
            // Returning 1 lets the session end.
            return 1;
        case msg::kEndSession:
            // A nonzero wParam means the session really ends, so the icon is removed from the
            // area.
            if (wParam != 0) icon_.HideIcon();
            return 0;
        case msg::kTrayCallback:
            // For the tray callback, lParam carries the mouse message to dispatch.
            MouseNotification(static_cast<unsigned>(lParam));
            return 0;
        case msg::kDeferredCall:
            icon_.RunDeferred();
            return 0;
        default:
            return 0;
    }
}

void TTrayIconMsgWindow::MouseNotification(unsigned mouseMessage) {
    switch (mouseMessage) {
        case msg::kMouseMove: {
            // The position is recorded on every move; PopupAtCursor and the exit poll both use it.
            lastCursor_ = icon_.desktop_.CursorPos();
            // Without enter or exit handlers no exit polling runs, and mouseInside_ simply stays
            // true.
            if (!icon_.OnMouseEnter && !icon_.OnMouseExit) {
                mouseInside_ = true;
            } else if (!mouseInside_) {
                mouseInside_ = true;
                exitTimer_->SetEnabled(true);
                if (icon_.OnMouseEnter) {
                    icon_.OnMouseEnter(icon_, icon_.desktop_.KeyState(), lastCursor_.x,
                                       lastCursor_.y);
                }
                // The move that enters reports only the enter event, not a move.
                return;
            }
            // Moves are not reported while a single click is still waiting for a possible
            // double-click.
            if (icon_.OnMouseMove && !clickTimer_->Enabled() && mouseInside_) {
                icon_.OnMouseMove(icon_, icon_.desktop_.KeyState(), lastCursor_.x, lastCursor_.y);
            }
            return;
        }
        case msg::kLeftDown:
            return ButtonDown(0);
        case msg::kRightDown:
            return ButtonDown(1);
        case msg::kMiddleDown:
            return ButtonDown(2);
        case msg::kLeftDoubleClick:
        case msg::kRightDoubleClick:
        case msg::kMiddleDoubleClick:
            doubleClick_ = true;
            // The double-click is reported at once, and stopping the click timer drops the pending
            // single click.
            ClickDispatch();
            return;
        default:
            return;  // button releases and anything else
    }
}

void TTrayIconMsgWindow::ButtonDown(int button) {
    lastButton_ = button;
    // With AutoPopup, a right press opens the menu and produces no click event.
    if (button == 1 && icon_.AutoPopup() && icon_.PopupMenu() != nullptr) {
        icon_.PopupAtCursor();
        return;
    }
    // Each new press clears the flag, so only a double-click message after it makes a
    // double-click.
    doubleClick_ = false;
    if (icon_.OnDblClick) {
        // The click is reported only if no double-click follows within the wait.
        clickTimer_->SetInterval(kClickWaitMs);
        clickTimer_->SetEnabled(true);
    } else {
        // Without a double-click handler nothing needs to wait, and the click runs after the
        // current message.
        icon_.PostDeferred([this](intptr_t) { ClickDispatch(); }, 0);
    }
}

void TTrayIconMsgWindow::ClickDispatch() {
    // Stopping the timer first means a waited click fires once and not every interval.
    clickTimer_->SetEnabled(false);
    if (!doubleClick_) {
        if (icon_.OnClick) icon_.OnClick(icon_);
    } else {
        if (icon_.OnDblClick) icon_.OnDblClick(icon_);
    }
}

void TTrayIconMsgWindow::ExitPoll() {
    const TrayPoint now = icon_.desktop_.CursorPos();
    // The cursor counts as still inside while it stays closer than kExitDistance to the last move
    // position on both axes.
    if (std::abs(now.x - lastCursor_.x) < kExitDistance &&
        std::abs(now.y - lastCursor_.y) < kExitDistance) {
        return;
    }
    mouseInside_ = false;
    if (icon_.OnMouseExit) {
        // The exit event reports the last recorded move position, not the cursor's current one.
        icon_.OnMouseExit(icon_, icon_.desktop_.KeyState(), lastCursor_.x, lastCursor_.y);
    }
    // Polling stops until the next entering move starts it again.
    exitTimer_->SetEnabled(false);
}

}  // namespace zenolt::tray
