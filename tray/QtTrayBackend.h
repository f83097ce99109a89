#pragma once
// The notification area on Qt: a QSystemTrayIcon. Add shows it, modify changes picture and
// tip, delete hides it. Its activations come back to the icon's receiver as the classic mouse
// messages, each preceded by a mouse-move at QCursor::pos(), so the menu opens at the cursor.
//
// Qt's X11 tray reports each press (Trigger, Context, MiddleClick) and a double-click
// (DoubleClick after a Trigger). Its D-Bus tray (StatusNotifierItem) reports one activation per
// click, taken as a press; the right button there belongs to the host, which shows the menu
// handed to it with setContextMenu.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <functional>

#include "tray/TrayServices.h"

namespace zenolt::tray {

class QtTrayBackend : public QObject, public ITrayBackend {
    Q_OBJECT
public:
    // Receives (message, second parameter) for the icon's receiver window.
    using MessageSink = std::function<void(unsigned message, unsigned mouseMessage)>;

    explicit QtTrayBackend(QObject* parent = nullptr);
    ~QtTrayBackend() override;

    void Notify(NotifyRequest request, const NotifyIconData& data) override;

    void SetMessageSink(MessageSink sink) { sink_ = std::move(sink); }
    // The menu handed to a D-Bus tray host; unused on the X11 tray.
    void SetHostMenu(QMenu* menu);
    // True when Qt talks to a StatusNotifier host over D-Bus rather than the X11 tray.
    static bool UsesDBusTray();
    static QIcon ToQIcon(const TrayPicture& picture);

    QSystemTrayIcon& SystemTrayIcon() { return tray_; }
    // Turns an activation into mouse messages; public so tests can drive it.
    void Activated(QSystemTrayIcon::ActivationReason reason);

private:
    void Send(unsigned mouseMessage);

    QSystemTrayIcon tray_;
    MessageSink sink_;
    QPointer<QMenu> hostMenu_;
    bool dbus_;
};

}  // namespace zenolt::tray
