#pragma once
// A QMenu as the tray icon's popup menu: shown at a screen point, without blocking.

#include <QMenu>
#include <QPointer>

#include "tray/TrayServices.h"

namespace zenolt::tray {

class QtPopupMenu : public ITrayPopupMenu {
public:
    explicit QtPopupMenu(QMenu* menu) : menu_(menu) {}
    void PopupAt(TrayPoint screen) override {
        if (menu_) menu_->popup(QPoint(screen.x, screen.y));
    }
    QMenu* Menu() const { return menu_; }

private:
    QPointer<QMenu> menu_;
};

}  // namespace zenolt::tray
