#pragma once
// Keeps one icon in the notification area: a static icon, a disabled icon or an animation, a
// tip of at most 63 characters, mouse events (click, double-click, move, enter, exit), a popup
// menu at the cursor, and the hiding of the application into the tray when it is minimised.
//
// Platform services come in through TrayServices; the owner form must be given. All calls are
// made on the user-interface thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tray/TForm.h"
#include "tray/TTimerManager.h"
#include "tray/TTrayIconAnimation.h"
#include "tray/TTrayIconMsgWindow.h"
#include "tray/TrayApplication.h"
#include "tray/TrayServices.h"
#include "tray/TrayTypes.h"

namespace zenolt::tray {

struct TrayServices {
    ITickClock& clock;
    ITrayDesktop& desktop;
    ITrayBackend& backend;
    ITrayApplication& app;
};

class TTrayIcon {
public:
    using TNotifyEvent = std::function<void(TTrayIcon& sender)>;
    using TMouseMoveEvent = std::function<void(TTrayIcon& sender, TShiftState shift, int x, int y)>;
    using TStateChangingEvent = std::function<void(TTrayIcon& sender, TTrayIconState& newState)>;
    using TDeferredProc = std::function<void(intptr_t argument)>;

    static constexpr const char* kOwnerMessage = "TrayIcons must be owned by a Form !";
    static constexpr const char* kStateGuardMessage =
        "You cannot modify the state property in the OnStateChanging event !!!";
    static constexpr const char* kNilFormMessage = "You cant hide a \"nil\" form !";
    static constexpr const char* kRegisterMessage =
        "Couldnt register window class: TTrayApplication";

    // Throws EInvalidOperation when owner is null.
    TTrayIcon(TForm* owner, const TrayServices& services);
    virtual ~TTrayIcon();
    TTrayIcon(const TTrayIcon&) = delete;
    TTrayIcon& operator=(const TTrayIcon&) = delete;

    // Properties.
    const TrayPicture& Icon() const { return icon_; }
    void SetIcon(const TrayPicture& picture);
    const TrayPicture& DisabledIcon() const { return disabledIcon_; }
    void SetDisabledIcon(const TrayPicture& picture);
    TTrayIconAnimation& Animation() { return *animation_; }
    bool Active() const { return active_; }
    void SetActive(bool active);
    bool AutoPopup() const { return autoPopup_; }
    void SetAutoPopup(bool on) { autoPopup_ = on; }
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint);
    TTrayIconOptions Options() const { return options_; }
    void SetOptions(TTrayIconOptions options) { options_ = options; }
    ITrayPopupMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(ITrayPopupMenu* menu) { popupMenu_ = menu; }
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    TTrayIconState State() const { return state_; }
    // Throws EInvalidOperation when called from an OnStateChanging handler.
    void SetState(TTrayIconState state);

    // Events.
    TNotifyEvent OnAnimation;
    TNotifyEvent OnAppMinimize;
    TNotifyEvent OnAppRestore;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseMoveEvent OnMouseMove;
    TMouseMoveEvent OnMouseEnter;
    TMouseMoveEvent OnMouseExit;
    TStateChangingEvent OnStateChanging;

    // Stored properties are being read: requests to the notification area wait until
    // Loaded, which shows the icon if Active was read as true.
    void BeginLoading() { loading_ = true; }
    void Loaded();
    // The referenced menu is going away.
    void Notification(ITrayPopupMenu* removed);

    // Shows PopupMenu at the cursor position of the last mouse-move notification.
    void PopupAtCursor();
    // Runs proc(argument) after the current message. One slot: a later post replaces an
    // earlier one that has not run yet. An error from the call is discarded.
    void PostDeferred(TDeferredProc proc, intptr_t argument);

    // Application hiding.
    virtual void ShowApplication();
    virtual void HideApplication();
    void HideForm(TForm* form);
    virtual void LockUpdates(bool lock);
    static int UpdateLockCount();

    // What the notification area was last told, and the receiver of its messages.
    const TrayPicture& CurrentIcon() const { return currentIcon_; }
    const std::string& Tip() const { return tip_; }
    TTrayIconMsgWindow& MsgWindow() { return *msgWindow_; }
    TForm& OwnerForm() const { return owner_; }

private:
    friend class TTrayIconAnimation;
    friend class TTrayIconMsgWindow;

    void Notify(NotifyRequest request);
    void ShowIcon();
    void HideIcon();
    void UpdateIcon();
    void RefreshCurrentIcon();
    void LoadFrame(size_t index);
    void RunDeferred();

    void AppMinimize();
    void AppRestore();
    void ShowApplicationNow();
    void MinimizeApplicationNow();
    void ReleaseApplication();
    void MainFormClosed(TForm& form);
    void ParkTaskBar();

    TForm& owner_;
    ITickClock& clock_;
    ITrayDesktop& desktop_;
    ITrayBackend& backend_;
    ITrayApplication& app_;

    std::unique_ptr<TTimerManager> timers_;
    std::unique_ptr<TTrayIconMsgWindow> msgWindow_;
    std::unique_ptr<TTrayIconAnimation> animation_;

    TrayPicture icon_;
    TrayPicture disabledIcon_;
    TrayPicture currentIcon_;
    bool active_ = false;
    bool autoPopup_ = false;
    std::string hint_;
    bool showHint_ = true;
    TTrayIconState state_ = TTrayIconState::tsEnabled;
    TTrayIconOptions options_ = TTrayIconOptions::Default();
    ITrayPopupMenu* popupMenu_ = nullptr;
    bool loading_ = false;

    unsigned flags_ = 0;
    std::string tip_;

    TDeferredProc deferred_;
    intptr_t deferredArgument_ = 0;
    // Posted calls hold a weak reference, so a call that arrives after destruction does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace zenolt::tray
