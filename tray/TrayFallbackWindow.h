#pragma once
// A small window holding a menu's commands, shown (not modal) when no notification area has
// appeared: one button per command, a submenu as a button that drops its items down.

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace zenolt::tray {

class TrayFallbackWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrayFallbackWindow(QMenu* menu, QWidget* parent = nullptr);

    // The close box asks (ask) whether to quit and triggers quit when the answer is yes; a
    // no keeps the window. Without a question the window closes.
    void SetQuitQuestion(QAction* quit, std::function<bool()> ask);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QAction> quit_;
    std::function<bool()> ask_;
};

}  // namespace zenolt::tray
