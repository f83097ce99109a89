#pragma once
// A top-level window of the application as the tray logic sees it: visible or not, shown,
// hidden, closed through its close path, with a chainable close handler.

#include <functional>
#include <memory>

namespace zenolt::tray {

class TNotifyOnFormClose;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm {
public:
    using CloseHandler = std::function<void(TForm& sender, TCloseAction& action)>;

    TForm();
    virtual ~TForm();
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    virtual bool Visible() const = 0;
    // Make the form visible (on return from the tray: shown normal, raised and active).
    virtual void Show() = 0;
    // Make the form invisible; it stays alive.
    virtual void Hide() = 0;
    // Show the form's own window in its normal state.
    virtual void ShowWindowNormal() = 0;
    // Close through the normal path: the close query, then the close handler, then the action.
    virtual void Close();

    // Runs the close handler with the default action; the window's own close path calls this.
    TCloseAction RunCloseHandler();

    const CloseHandler& OnClose() const { return onClose_; }
    void SetOnClose(CloseHandler handler) { onClose_ = std::move(handler); }

    // The form owns at most one close notifier.
    TNotifyOnFormClose* CloseNotifier() const { return notifier_.get(); }
    void AdoptCloseNotifier(std::unique_ptr<TNotifyOnFormClose> notifier);

protected:
    virtual bool CloseQuery() { return true; }
    // What a close does after the handler: caHide and caFree hide, the others keep the window.
    virtual void ApplyCloseAction(TCloseAction action);

private:
    CloseHandler onClose_;
    std::unique_ptr<TNotifyOnFormClose> notifier_;
};

}  // namespace zenolt::tray
