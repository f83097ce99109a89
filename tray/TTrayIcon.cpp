/*
 * Keeps one tray icon in step with the notification area. Property setters update the cached
 * picture and tip, then send a modify request only while the icon is active. All requests are held
 * back while loading. The timer manager serves the message window's click and exit timers and the
 * animation's frame timer. Deferred calls go through one slot and run when the message window
 * receives the deferred-call message.
 */
#include "tray/TTrayIcon.h"

#include "platform/Text.h"

namespace zenolt::tray {

namespace {

// One for all tray icons: an OnStateChanging handler of any icon is running.
bool stateChanging = false;

TForm& RequireForm(TForm* owner) {
    // The owner is checked before any service is used, so a null owner fails before anything is
    // created.
    if (owner == nullptr) throw EInvalidOperation(TTrayIcon::kOwnerMessage);
    return *owner;
}

}  // namespace

TTrayIcon::TTrayIcon(TForm* owner, const TrayServices& services)
    : owner_(RequireForm(owner)),
      clock_(services.clock),
      desktop_(services.desktop),
      backend_(services.backend),
      app_(services.app) {
    // A hidden task-bar window that already exists is hidden and released before this icon starts.
    if (app_.HiddenWindowExists()) {
        app_.HideTaskBar();
        app_.ReleaseTaskBar();
    }
    timers_ = std::make_unique<TTimerManager>(clock_, desktop_.CreateTimer());
    timers_->SetEnabled(true);
    // The message window and the animation each add their timer items here, in that order.
    msgWindow_ = std::make_unique<TTrayIconMsgWindow>(*this, *timers_);
    animation_ = std::make_unique<TTrayIconAnimation>(*this, *timers_);
    // This builds the first tip from the still empty hint.
    SetShowHint(true);
    app_.SetMinimizeRestoreHandlers([this] { AppMinimize(); }, [this] { AppRestore(); });
}

TTrayIcon::~TTrayIcon() {
    // The application must not call back into a destroyed icon.
    app_.SetMinimizeRestoreHandlers({}, {});
    HideIcon();
    // The animation and the message window hold item pointers owned by the manager. They are
    // destroyed before the manager, after its timer is stopped.
    timers_->SetEnabled(false);
    animation_.reset();
    msgWindow_.reset();
    timers_.reset();
}

// --- the notification area -------------------------------------------------------------------

void TTrayIcon::Notify(NotifyRequest request) {
    // While loading, nothing reaches the backend; Loaded sends the add later.
    if (loading_) return;
    NotifyIconData data;
    data.flags = flags_;
    data.icon = currentIcon_;
    data.tip = tip_;
    backend_.Notify(request, data);
}

void TTrayIcon::ShowIcon() {
    // The picture is refreshed while active_ is still false, so no modify request goes out before
    // the add.
    if (active_) return;
    RefreshCurrentIcon();
    active_ = true;
    flags_ = kNifMessage | kNifIcon | kNifTip;
    Notify(NotifyRequest::kAdd);
    if (state_ == TTrayIconState::tsAnimated) animation_->Start();
}

void TTrayIcon::HideIcon() {
    if (!active_) return;
    active_ = false;
    // The animation is stopped before the delete, so no frame tick refreshes an icon that is being
    // removed.
    if (state_ == TTrayIconState::tsAnimated) animation_->Stop();
    Notify(NotifyRequest::kDelete);
}

void TTrayIcon::UpdateIcon() {
    flags_ = kNifMessage | kNifIcon | kNifTip;
    Notify(NotifyRequest::kModify);
}

void TTrayIcon::RefreshCurrentIcon() {
    switch (state_) {
        case TTrayIconState::tsEnabled:
            currentIcon_ = icon_;
            break;
        case TTrayIconState::tsDisabled:
            currentIcon_ = disabledIcon_;
            break;
        case TTrayIconState::tsAnimated:
            // For an empty list or an index past its end, LoadFrame leaves the previous picture in
            // place.
            LoadFrame(animation_->FrameIndex());
            break;
    }
    if (active_) UpdateIcon();
}

void TTrayIcon::LoadFrame(size_t index) {
    const auto& names = animation_->Icons();
    if (index >= names.size()) return;
    if (animation_->Options() == TTrayIconAnimationOptions::aoIconsAreFiles) {
        // For file frames each name is used as given, as a path to load.
        currentIcon_ = desktop_.LoadIconFile(names[index]);
    } else {
        // Frames built into the program are looked up by upper-case name, shown at 16 x 16.
        currentIcon_ = desktop_.LoadIconResource(AsciiUpper(names[index]), 16);
    }
}

// --- properties ------------------------------------------------------------------------------

void TTrayIcon::SetIcon(const TrayPicture& picture) {
    icon_ = picture;
    RefreshCurrentIcon();
}

void TTrayIcon::SetDisabledIcon(const TrayPicture& picture) {
    disabledIcon_ = picture;
    RefreshCurrentIcon();
}

void TTrayIcon::SetActive(bool active) {
    if (active) {
        // Both calls return at once when the icon is already in the asked state.
        ShowIcon();
    } else {
        HideIcon();
    }
}

void TTrayIcon::Loaded() {
    loading_ = false;
    if (active_) {
        // During loading, SetActive(true) only set active_, because Notify sent nothing. Clearing
        // it lets ShowIcon run through and send the real add.
        active_ = false;
        ShowIcon();
    }
}

void TTrayIcon::SetShowHint(bool show) {
    showHint_ = show;
    // Turning the hint off leaves an empty tip, but the hint text is kept for a later
    // SetShowHint(true).
    tip_ = show ? std::string(CutUtf8ToChars(hint_, kTipCapacity)) : std::string();
    if (active_) UpdateIcon();
}

void TTrayIcon::SetHint(const std::string& hint) {
    if (hint == hint_) return;
    hint_ = hint;
    // The new hint is stored even while hints are off and is used once they are turned back on.
    if (showHint_) SetShowHint(true);
}

void TTrayIcon::SetState(TTrayIconState state) {
    // The flag is shared by all icons, so a call from any icon's OnStateChanging handler throws.
    if (stateChanging) {
        stateChanging = false;
        throw EInvalidOperation(kStateGuardMessage);
    }
    // An inactive or loading icon only records the state; the animation starts later in ShowIcon.
    if (!active_ || loading_) {
        state_ = state;
        return;
    }
    if (state == state_) return;
    if (OnStateChanging) {
        stateChanging = true;
        try {
            // The handler receives the requested state by reference and may replace it, including
            // with the current state.
            OnStateChanging(*this, state);
        } catch (...) {
            stateChanging = false;
            throw;
        }
        stateChanging = false;
    }
    // A handler that put the current state back cancels the change.
    if (state == state_) return;
    // The old animation stops before the state changes, and a new one starts only after the
    // picture is refreshed.
    if (state_ == TTrayIconState::tsAnimated) animation_->Stop();
    state_ = state;
    RefreshCurrentIcon();
    if (state_ == TTrayIconState::tsAnimated) animation_->Start();
}

void TTrayIcon::Notification(ITrayPopupMenu* removed) {
    // Any other menu leaves the reference untouched.
    if (removed != nullptr && removed == popupMenu_) popupMenu_ = nullptr;
}

// --- menu and deferred calls -----------------------------------------------------------------

void TTrayIcon::PopupAtCursor() {
    if (popupMenu_ == nullptr) return;
    app_.ForegroundTaskBar();
    // Pending messages run here and may remove the menu, hence the second check.
    app_.ProcessMessages();
    if (popupMenu_ == nullptr) return;  // the menu went away while messages ran
    popupMenu_->PopupAt(msgWindow_->LastCursor());
    app_.PostMenuEnd();
    // The desktop is brought to the front unless the task bar is hidden and not minimised while
    // some form is visible. In that case the focus stays with the application.
    if (!app_.TaskBarVisible() && !app_.TaskBarIconic()) {
        for (TForm* form : app_.Forms()) {
            if (form->Visible()) return;
        }
    }
    app_.ForegroundDesktop();
}

void TTrayIcon::PostDeferred(TDeferredProc proc, intptr_t argument) {
    deferred_ = std::move(proc);
    deferredArgument_ = argument;
    // The posted call holds only a weak reference, so it does nothing once the icon is destroyed.
    std::weak_ptr<char> alive = alive_;
    desktop_.Post([this, alive] {
        if (alive.lock()) msgWindow_->HandleMessage(msg::kDeferredCall, 0, 0);
    });
}

void TTrayIcon::RunDeferred() {
    if (!deferred_) return;
    // The slot is emptied before the call, so the procedure can post the next deferred call.
    TDeferredProc proc = std::move(deferred_);
    deferred_ = nullptr;
    try {
        proc(deferredArgument_);
    } catch (...) {
        // After a throw the slot and the argument are both cleared, so a call the procedure posted
        // before throwing is dropped too.
        deferred_ = nullptr;
        deferredArgument_ = 0;
    }
}

}  // namespace zenolt::tray
