#pragma once
// Chains itself into a form's close handler so that someone learns when the form closes. The
// callback runs first, then the form's own handler with the same arguments. A form is watched
// by at most one notifier, which the form owns.

#include <functional>

#include "tray/TForm.h"

namespace zenolt::tray {

class TNotifyOnFormClose {
public:
    using Callback = std::function<void(TForm& form)>;

    // Installs a notifier on form unless it already has one (then nothing changes).
    static void Attach(TForm& form, Callback callback);

    TForm& Form() const { return form_; }

private:
    TNotifyOnFormClose(TForm& form, Callback callback);
    void FormClose(TForm& sender, TCloseAction& action);

    TForm& form_;
    TForm::CloseHandler previous_;
    Callback callback_;
};

}  // namespace zenolt::tray
