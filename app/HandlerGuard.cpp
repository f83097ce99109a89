/*
 * Shows a handler's error text in a critical message box titled with the application name.
 */
#include "app/HandlerGuard.h"

#include <QApplication>

namespace zenolt {

void ShowErrorMessage(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, QApplication::applicationName(), text);
}

}  // namespace zenolt
