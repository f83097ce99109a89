// A small program with a tray icon and its menu, driven by tray_xvfb_test.py on a real X
// server. It reports on stdout, one event a line, times in ms since the epoch:
//   docked X Y W H        the icon's place in the notification area
//   click T / dblclick T  the icon's events
//   menu T X Y W H        the menu became visible at X,Y
//   fallback              no notification area yet: the fallback window is showing
// With --probe it only waits (up to 20 s) for a notification area: exit 0 when one exists.
// --fallback-ms N shows the fallback window after N ms instead of 30 s.

#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "tray/QtTrayHost.h"

namespace {

long long Now() { return QDateTime::currentMSecsSinceEpoch(); }

class MenuWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Reported after the show, once the window has its final place.
            auto* menu = static_cast<QMenu*>(watched);
            const long long at = Now();
            QTimer::singleShot(0, menu, [menu, at] {
                const QRect g = menu->geometry();
                std::printf("menu %lld %d %d %d %d\n", at, g.x(), g.y(), g.width(), g.height());
                std::fflush(stdout);
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--probe") {
        for (int i = 0; i < 200; ++i) {
            if (QSystemTrayIcon::isSystemTrayAvailable()) return 0;
            QThread::msleep(100);
        }
        return 1;
    }

    QWidget main;
    main.setWindowTitle(QStringLiteral("Tray demo"));
    QMenu menu;
    menu.addMenu(QStringLiteral("Drive"))->addAction(QStringLiteral("sr0 Drive"));
    menu.addAction(QStringLiteral("Search"));
    menu.addSeparator();
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app,
                     &QApplication::quit);
    MenuWatcher watcher;
    menu.installEventFilter(&watcher);

    zenolt::tray::QtTrayHost host(&main, &menu);
    zenolt::tray::TTrayIcon& icon = host.Icon();
    zenolt::tray::ApplyProgramTraySettings(icon, "Zenolt - Click to Print Label");
    icon.OnClick = [](zenolt::tray::TTrayIcon& sender) {
        std::printf("click %lld\n", Now());
        std::fflush(stdout);
        sender.PopupAtCursor();
    };
    icon.OnDblClick = [](zenolt::tray::TTrayIcon& sender) {
        std::printf("dblclick %lld\n", Now());
        std::fflush(stdout);
        sender.PopupAtCursor();
    };

    // Once docked, report where the icon sits when the host has placed it.
    QTimer place;
    place.setInterval(100);
    QObject::connect(&place, &QTimer::timeout, [&] {
        const QRect g = host.Backend().SystemTrayIcon().geometry();
        if (g.isEmpty()) return;
        place.stop();
        std::printf("docked %d %d %d %d\n", g.x(), g.y(), g.width(), g.height());
        std::fflush(stdout);
    });
    QObject::connect(&host, &zenolt::tray::QtTrayHost::docked, [&] { place.start(); });
    QObject::connect(&host, &zenolt::tray::QtTrayHost::fallbackShown, [] {
        std::printf("fallback\n");
        std::fflush(stdout);
    });
    int fallbackMs = zenolt::tray::QtTrayHost::kFallbackAfterMs;
    if (argc > 2 && QByteArray(argv[1]) == "--fallback-ms") fallbackMs = std::atoi(argv[2]);
    host.Start(fallbackMs);
    return app.exec();
}
