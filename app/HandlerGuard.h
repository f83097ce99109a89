#pragma once
// Every handler of a window is entered through Guarded(): an exception's message is shown in a
// message box and the program goes on. Whatever the handler had begun (a painter, a print job,
// the wait cursor, an open catalogue) is ended by its owner's destructor during the unwinding.

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <exception>
#include <utility>

namespace zenolt {

void ShowErrorMessage(QWidget* parent, const QString& text);

template <typename Handler>
void Guarded(QWidget* parent, Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& error) {
        ShowErrorMessage(parent, QString::fromUtf8(error.what()));
    }
}

// The wait cursor for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace zenolt
