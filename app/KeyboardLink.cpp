/*
 * Turns a QLabel into a link the keyboard can operate. MakeKeyboardLink gives the label strong
 * focus and keyboard link flags, and installs a LinkKeys filter that runs the open callback on an
 * unmodified Return, Enter or Space and swallows the key. It also sends mouse clicks on the link
 * (linkActivated) to the same callback.
 */
#include "app/KeyboardLink.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QObject>

namespace zenolt {
namespace {

class LinkKeys : public QObject {
public:
    // The label is the filter's Qt parent, so the filter is deleted with the label.
    LinkKeys(QLabel* label, std::function<void()> open) : QObject(label), open_(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked off so the keypad's Enter still counts; with Ctrl, Shift
        // or Alt held, the key passes on untouched.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                open_();
                return true;
            default:
                return false;
        }
    }

private:
    std::function<void()> open_;
};

}  // namespace

void MakeKeyboardLink(QLabel* label, std::function<void()> open) {
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
    label->installEventFilter(new LinkKeys(label, open));
    QObject::connect(label, &QLabel::linkActivated, label, [open](const QString&) { open(); });
}

}  // namespace zenolt
