/*
 * Turns Notify requests into QSystemTrayIcon calls, and the icon's activations into mouse messages
 * pushed through the sink. Whether a D-Bus tray is in use is decided once, in the constructor.
 * That choice controls whether the menu is handed to the host and whether Context activations are
 * reported at all.
 */
#include "tray/QtTrayBackend.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

#include "tray/QtTrayDesktop.h"

namespace zenolt::tray {

QtTrayBackend::QtTrayBackend(QObject* parent) : QObject(parent), dbus_(UsesDBusTray()) {
    connect(&tray_, &QSystemTrayIcon::activated, this, &QtTrayBackend::Activated);
    // The end of the session (or of the program) removes the icon.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Quitting sends kEndSession with 1 through the sink, provided one is set.
        if (sink_) sink_(msg::kEndSession, 1);
    });
}

QtTrayBackend::~QtTrayBackend() { tray_.hide(); }

bool QtTrayBackend::UsesDBusTray() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    // Any failure to reach the session bus or its interface counts as no D-Bus tray, so the X11
    // path is used.
    return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

QIcon QtTrayBackend::ToQIcon(const TrayPicture& picture) {
    switch (picture.kind) {
        case TrayPicture::Kind::kFile:
            return QIcon(QString::fromStdString(picture.name));
        case TrayPicture::Kind::kResource:
            return QIcon(QtTrayDesktop::ResourcePath(picture.name));
        case TrayPicture::Kind::kEmpty:
            break;
    }
    // kEmpty, or any kind not handled above, gives a null QIcon.
    return {};
}

void QtTrayBackend::SetHostMenu(QMenu* menu) {
    hostMenu_ = menu;
    // On X11 no context menu is attached, so a right click reaches the sink as kRightDown instead.
    if (dbus_) tray_.setContextMenu(menu);
}

void QtTrayBackend::Notify(NotifyRequest request, const NotifyIconData& data) {
    switch (request) {
        case NotifyRequest::kAdd:
            tray_.setIcon(ToQIcon(data.icon));
            tray_.setToolTip(QString::fromStdString(data.tip));
            // The menu is attached again on each add, but only if it still exists.
            if (dbus_ && hostMenu_) tray_.setContextMenu(hostMenu_);
            tray_.show();
            break;
        case NotifyRequest::kModify:
            // Only the fields named in flags change. For example, kNifTip alone leaves the picture
            // as it was.
            if (data.flags & kNifIcon) tray_.setIcon(ToQIcon(data.icon));
            if (data.flags & kNifTip) tray_.setToolTip(QString::fromStdString(data.tip));
            break;
        case NotifyRequest::kDelete:
            tray_.hide();
            break;
    }
}

void QtTrayBackend::Send(unsigned mouseMessage) {
    // Without a sink, activations are dropped.
    if (!sink_) return;
    sink_(msg::kTrayCallback, msg::kMouseMove);
    sink_(msg::kTrayCallback, mouseMessage);
}

void QtTrayBackend::Activated(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Trigger:
            Send(msg::kLeftDown);
            break;
        case QSystemTrayIcon::DoubleClick:
            Send(msg::kLeftDoubleClick);
            break;
        case QSystemTrayIcon::Context:
            // On D-Bus the host handles the right button with the menu from SetHostMenu, so no
            // message is sent.
            if (!dbus_) Send(msg::kRightDown);
            break;
        case QSystemTrayIcon::MiddleClick:
            Send(msg::kMiddleDown);
            break;
        case QSystemTrayIcon::Unknown:
            break;
    }
}

}  // namespace zenolt::tray
