#pragma once
// A small window holding a menu's commands, shown (not modal) when no notification area has
// appeared: one button per command, a submenu as a button that drops its items down. It also
// shows what would have been a notification beside the icon, as a button under the note.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;

namespace zenolt::tray {

class TrayFallbackWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrayFallbackWindow(QMenu* menu, QWidget* parent = nullptr);

    // The close box asks (ask) whether to quit and triggers quit when the answer is yes; a
    // no keeps the window. Without a question the window closes.
    void SetQuitQuestion(QAction* quit, std::function<bool()> ask);
    // Shows text as a button (replacing an earlier one); a click hides it and emits
    // noticeClicked.
    void ShowNotice(const QString& text);

signals:
    void noticeClicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QAction> quit_;
    QPushButton* notice_ = nullptr;
    std::function<bool()> ask_;
};

}  // namespace zenolt::tray
