// Hiding the application into the tray and bringing it back. What must be seen: on hiding,
// the other forms closed through their close path, the main form hidden and no task-bar
// entry; on return, the main form shown and in front. Work that hides and re-parents windows
// runs as a deferred call, after the message that asked for it has been handled.

#include "tray/TNotifyOnFormClose.h"
#include "tray/TTrayIcon.h"

namespace zenolt::tray {

namespace {

// One for the process: nested freezes of screen drawing.
int updateLocks = 0;

// Ends a drawing freeze also when the work inside it raises.
class UpdateLock {
public:
    explicit UpdateLock(TTrayIcon& icon) : icon_(icon) { icon_.LockUpdates(true); }
    ~UpdateLock() { icon_.LockUpdates(false); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    TTrayIcon& icon_;
};

}  // namespace

int TTrayIcon::UpdateLockCount() { return updateLocks; }

void TTrayIcon::LockUpdates(bool lock) {
    if (lock) {
        if (++updateLocks == 1) app_.FreezeDrawing(true);
    } else {
        if (--updateLocks == 0) app_.FreezeDrawing(false);
    }
}

void TTrayIcon::ParkTaskBar() {
    if (!app_.HiddenWindowExists() && !app_.CreateHiddenWindow()) {
        throw ZenoltError(Status::Kind::kIoError, kRegisterMessage);
    }
    app_.ParkTaskBar();
}

void TTrayIcon::AppMinimize() {
    if (active_ && options_.Has(TTrayIconOption::toMinimizeToTray)) HideApplication();
    if (OnAppMinimize) OnAppMinimize(*this);
}

void TTrayIcon::AppRestore() {
    if (active_) ShowApplication();
    if (OnAppRestore) OnAppRestore(*this);
}

void TTrayIcon::ShowApplication() {
    PostDeferred([this](intptr_t) { ShowApplicationNow(); }, 0);
}

void TTrayIcon::ShowApplicationNow() {
    UpdateLock lock(*this);
    struct Release {
        ITrayApplication& app;
        ~Release() { app.ReleaseTaskBar(); }
    } release{app_};
    ParkTaskBar();
    app_.ForegroundTaskBar();
    // The framework's restore raises the restore notification, which posts this call once
    // more; that run finds the window no longer minimised.
    if (app_.TaskBarIconic()) app_.Restore();
    TForm* main = app_.MainForm();
    if (main == nullptr) return;
    if (!main->Visible()) main->Show();
    if (options_.Has(TTrayIconOption::toHideTaskBarIconOnShowApp)) {
        app_.HideTaskBar();
        main->ShowWindowNormal();
        TNotifyOnFormClose::Attach(*main, [this](TForm& form) { MainFormClosed(form); });
    } else {
        app_.ShowTaskBarNormal();
    }
}

void TTrayIcon::HideApplication() {
    if (!options_.Has(TTrayIconOption::toCloseFormsOnHideApp)) {
        PostDeferred([this](intptr_t) { MinimizeApplicationNow(); }, 0);
        return;
    }
    UpdateLock lock(*this);
    ParkTaskBar();
    std::vector<TForm*> forms = app_.Forms();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        if ((*it)->Visible()) HideForm(*it);
    }
    ReleaseApplication();
    // The task-bar window ends hidden; the release HideForm posted for the main form
    // unparents it later while it stays hidden.
    ParkTaskBar();
}

void TTrayIcon::MinimizeApplicationNow() {
    {
        UpdateLock lock(*this);
        ParkTaskBar();
        app_.NormalizeTopMost();
        app_.ActivateTaskBar();
        app_.MinimizeTaskBar();
        if (OnAppMinimize) OnAppMinimize(*this);
        app_.HideTaskBar();
        if (TForm* main = app_.MainForm()) main->Hide();
    }
    ReleaseApplication();
}

void TTrayIcon::HideForm(TForm* form) {
    if (form == nullptr) throw EInvalidOperation(kNilFormMessage);
    const bool taskBarHidden = !app_.TaskBarVisible();
    const bool isMain = form == app_.MainForm();
    {
        UpdateLock lock(*this);
        if (taskBarHidden) {
            ParkTaskBar();
            app_.HideTaskBar();
        }
        if (isMain) {
            form->Hide();
        } else {
            form->Close();
        }
    }
    if (taskBarHidden || isMain) PostDeferred([this](intptr_t) { ReleaseApplication(); }, 0);
}

void TTrayIcon::ReleaseApplication() {
    UpdateLock lock(*this);
    ParkTaskBar();
    app_.HideTaskBar();
    app_.ReleaseTaskBar();
}

void TTrayIcon::MainFormClosed(TForm&) {
    const bool taskBarHidden = !app_.TaskBarVisible();
    {
        UpdateLock lock(*this);
        if (taskBarHidden) {
            ParkTaskBar();
            app_.HideTaskBar();
        }
    }
    if (taskBarHidden) PostDeferred([this](intptr_t) { ReleaseApplication(); }, 0);
}

}  // namespace zenolt::tray
