/*
 * Adapts Qt's top-level widgets to the tray logic's application interface. The main window is
 * wrapped once in a QtForm, and its minimise notice is forwarded to whatever handler
 * SetMinimizeRestoreHandlers last installed. Forms() builds the list on each call: the main form
 * first, then every other eligible top-level widget. Each of those widgets gets one QtForm, cached
 * in others_ and reused until its widget is destroyed. The hidden window is only a flag.
 */
#include "tray/QtApplicationWindows.h"

#include <QApplication>

namespace zenolt::tray {

QtApplicationWindows::QtApplicationWindows(QWidget* mainWindow)
    : main_(std::make_unique<QtForm>(mainWindow)) {
    // The lambda reads onMinimize_ when it fires rather than copying it here, so handlers set
    // later take effect. It does nothing until one is set.
    main_->SetOnMinimized([this] {
        if (onMinimize_) onMinimize_();
    });
}

QtApplicationWindows::~QtApplicationWindows() = default;

bool QtApplicationWindows::CreateHiddenWindow() {
    // No window is created. The flag alone is what HiddenWindowExists reports.
    hiddenWindow_ = true;
    return true;
}

bool QtApplicationWindows::TaskBarVisible() { return main_->Visible(); }

bool QtApplicationWindows::TaskBarIconic() {
    return main_->Widget() != nullptr && main_->Widget()->isMinimized();
}

void QtApplicationWindows::ShowTaskBarNormal() {
    QWidget* w = main_->Widget();
    // A hidden window stays hidden. Only a visible one is restored, raised and activated.
    if (w == nullptr || !w->isVisible()) return;
    if (w->isMinimized()) w->showNormal();
    w->raise();
    w->activateWindow();
}

void QtApplicationWindows::MinimizeTaskBar() {
    if (QWidget* w = main_->Widget()) w->showMinimized();
}

void QtApplicationWindows::Restore() {
    // onRestore_ runs even when there is no window or the window was not minimised.
    if (QWidget* w = main_->Widget(); w != nullptr && w->isMinimized()) w->showNormal();
    if (onRestore_) onRestore_();
}

void QtApplicationWindows::ProcessMessages() {
    // User input stays queued until the event loop next runs. Clicks and keys are therefore not
    // handled in the middle of the caller's work.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::vector<TForm*> QtApplicationWindows::Forms() {
    // Forget windows that are gone.
    for (auto it = others_.begin(); it != others_.end();) {
        // A QtForm holds its widget in a QPointer, so Widget() turns null once the widget is
        // destroyed. Pruning before the scan also keeps a new widget, allocated at a freed
        // address, from inheriting the dead widget's form.
        it = it->second->Widget() == nullptr ? others_.erase(it) : std::next(it);
    }
    // The main form is always first, even when its window is hidden.
    std::vector<TForm*> forms{main_.get()};
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == main_->Widget() || !w->isWindow()) continue;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) continue;
        // Widgets carrying the dynamic property zenoltTrayOwn are left out of the list.
        if (w->property("zenoltTrayOwn").toBool()) continue;
        // Qt's own tray windows (the X11 icon window, the balloon) are not ours to hide.
        const QLatin1String cls(w->metaObject()->className());
        if (cls.startsWith(QLatin1String("QSystemTrayIcon")) ||
            cls == QLatin1String("QBalloonTip")) {
            continue;
        }
        // operator[] adds an empty slot on first sight. The form is then built once, so repeated
        // calls return the same TForm pointer for the same widget.
        auto& form = others_[w];
        if (!form) form = std::make_unique<QtForm>(w);
        forms.push_back(form.get());
    }
    return forms;
}

void QtApplicationWindows::SetMinimizeRestoreHandlers(std::function<void()> onMinimize,
                                                      std::function<void()> onRestore) {
    onMinimize_ = std::move(onMinimize);
    onRestore_ = std::move(onRestore);
}

}  // namespace zenolt::tray
