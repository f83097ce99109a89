/*
 * Answers the quick search's questions and shows its messages with modal Qt dialogs, each opened
 * over the window given at construction. Message and confirmation texts pass through
 * WrappableMessage first, so a long path breaks only after its separators.
 */
#include "search/QtSearchDialogs.h"

#include <QInputDialog>
#include <QMessageBox>

namespace zenolt {

bool QtSearchDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                 std::string* text) {
    // On Cancel, *text keeps the value it came in with. It is also the value the box first shows.
    bool ok = false;
    const QString answer = QInputDialog::getText(parent_, QString::fromStdString(caption),
                                                 QString::fromStdString(prompt), QLineEdit::Normal,
                                                 QString::fromStdString(*text), &ok);
    if (ok) {
        *text = answer.toStdString();
    }
    return ok;
}

QString WrappableMessage(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // For example, "a/b-c" becomes "a/", a zero-width space, "b-", a word joiner, and "c".
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
    // The word joiner keeps "a-long-name" whole: a hyphen would otherwise be a break as well.
    shown.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
    return shown;
}

void QtSearchDialogs::ShowMessage(const std::string& caption, const std::string& text,
                                  MessageKind kind) {
    // Any kind other than error or warning gets the information icon.
    const QMessageBox::Icon icon = kind == MessageKind::kError     ? QMessageBox::Critical
                                   : kind == MessageKind::kWarning ? QMessageBox::Warning
                                                                   : QMessageBox::Information;
    QMessageBox box(icon, QString::fromStdString(caption), WrappableMessage(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

bool QtSearchDialogs::Confirm(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), WrappableMessage(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Yes is the default button, so pressing Enter confirms. Any other way of closing the box
    // returns false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace zenolt
