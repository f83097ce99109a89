/*
 * Runs a form's close path. The close query can veto the close, the handler may change the default
 * caHide action, and that action then decides whether the form hides.
 */
#include "tray/TForm.h"

#include "tray/TNotifyOnFormClose.h"

namespace zenolt::tray {

TForm::TForm() = default;
TForm::~TForm() = default;

void TForm::Close() {
    if (!CloseQuery()) return;
    ApplyCloseAction(RunCloseHandler());
}

TCloseAction TForm::RunCloseHandler() {
    TCloseAction action = TCloseAction::caHide;
    if (onClose_) onClose_(*this, action);
    return action;
}

void TForm::AdoptCloseNotifier(std::unique_ptr<TNotifyOnFormClose> notifier) {
    notifier_ = std::move(notifier);
}

void TForm::ApplyCloseAction(TCloseAction action) {
    // caNone and caMinimize leave the window as it is.
    if (action == TCloseAction::caHide || action == TCloseAction::caFree) Hide();
}

}  // namespace zenolt::tray
