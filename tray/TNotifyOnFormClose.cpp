/*
 * Installs a notifier that the form owns and points the form's close handler at it, keeping the
 * replaced handler so it still runs after the callback.
 */
#include "tray/TNotifyOnFormClose.h"

#include <memory>

namespace zenolt::tray {

void TNotifyOnFormClose::Attach(TForm& form, Callback callback) {
    // A second Attach keeps the first notifier and callback; the new callback is dropped.
    if (form.CloseNotifier() != nullptr) return;
    std::unique_ptr<TNotifyOnFormClose> notifier(new TNotifyOnFormClose(form, std::move(callback)));
    TNotifyOnFormClose* self = notifier.get();
    form.AdoptCloseNotifier(std::move(notifier));
    // The raw pointer stays valid because the form owns the notifier it points to.
    form.SetOnClose(
        [self](TForm& sender, TCloseAction& action) { self->FormClose(sender, action); });
}

TNotifyOnFormClose::TNotifyOnFormClose(TForm& form, Callback callback)
    : form_(form), previous_(form.OnClose()), callback_(std::move(callback)) {}

void TNotifyOnFormClose::FormClose(TForm& sender, TCloseAction& action) {
    if (callback_) callback_(form_);
    // The same action reference is passed on, so the earlier handler can still change what the
    // close does.
    if (previous_) previous_(sender, action);
}

}  // namespace zenolt::tray
