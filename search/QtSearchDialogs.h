#pragma once
// The window's answers to the quick search's questions: QInputDialog for the search text and
// QMessageBox for messages and confirmations.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/MessageService.h"
#include "search/SearchInput.h"

namespace zenolt {

// A message as a message box shows it: a long path wraps after a "/" instead of in the middle
// of a folder's name (a zero-width space follows each separator, a word joiner each hyphen).
QString WrappableMessage(const std::string& text);

class QtSearchDialogs : public SearchInput, public MessageService {
public:
    explicit QtSearchDialogs(QWidget* parent = nullptr) : parent_(parent) {}

    bool InputQuery(const std::string& caption, const std::string& prompt,
                    std::string* text) override;
    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageKind kind) override;
    bool Confirm(const std::string& caption, const std::string& text) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace zenolt
