#pragma once
// A small window holding a menu's commands, shown (not modal) when no notification area has
// appeared: one button per command, a submenu as a button that drops its items down.

#include <QMenu>
#include <QWidget>

namespace zenolt::tray {

class TrayFallbackWindow : public QWidget {
    Q_OBJECT
public:
    explicit TrayFallbackWindow(QMenu* menu, QWidget* parent = nullptr);
};

}  // namespace zenolt::tray
