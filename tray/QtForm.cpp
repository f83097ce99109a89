/*
 * Makes a QWidget behave as a TForm by installing itself as the widget's event filter. Close
 * events are routed through the form's close handler, and a caNone result vetoes the close. A
 * change to the minimised state posts onMinimized_ for later instead of calling it during the
 * event. Because widget_ is a QPointer, every method does nothing once the widget is gone.
 */
#include "tray/QtForm.h"

#include <QCloseEvent>
#include <QTimer>

namespace zenolt::tray {

QtForm::QtForm(QWidget* widget) : widget_(widget) {
    if (widget_) widget_->installEventFilter(this);
}

QtForm::~QtForm() {
    if (widget_) widget_->removeEventFilter(this);
}

bool QtForm::Visible() const { return widget_ && widget_->isVisible(); }

void QtForm::Show() {
    if (!widget_) return;
    widget_->showNormal();
    widget_->raise();
    widget_->activateWindow();
}

void QtForm::Hide() {
    if (widget_) widget_->hide();
}

void QtForm::ShowWindowNormal() {
    if (widget_) widget_->showNormal();
}

void QtForm::Close() {
    if (widget_) widget_->close();  // the close event runs the handler chain
}

bool QtForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != widget_) return false;
    if (event->type() == QEvent::Close) {
        // Ignoring the event and returning true stops Qt from closing the window.
        if (RunCloseHandler() == TCloseAction::caNone) {
            event->ignore();
            return true;
        }
    } else if (event->type() == QEvent::WindowStateChange) {
        if (widget_->isMinimized() && onMinimized_) {
            // By the time the posted call runs, the widget may have been destroyed or restored.
            // The guard and the repeated isMinimized check skip the handler in either case. Using
            // this as the timer's context drops the call if the form itself is gone.
            QPointer<QWidget> widget = widget_;
            QTimer::singleShot(0, this, [this, widget] {
                if (widget && widget->isMinimized() && onMinimized_) onMinimized_();
            });
        }
    }
    return false;
}

}  // namespace zenolt::tray
