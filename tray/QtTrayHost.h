#pragma once
// Everything a Qt program needs for its tray icon: the TTrayIcon on Qt's notification area,
// timers, cursor and windows, owned by the main window's form; the wait for a notification
// area at start-up and the fallback window.
//
//   QtTrayHost tray(&mainWindow, &trayMenu);
//   ApplyProgramTraySettings(tray.Icon(), "Zenolt - Click to Print Label");
//   tray.Start();   // docks now, or when a notification area appears
//   tray.Icon().ShowApplication();  // bring the main window back

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "tray/QtApplicationWindows.h"
#include "tray/QtPopupMenu.h"
#include "tray/QtTrayBackend.h"
#include "tray/QtTrayDesktop.h"
#include "tray/SteadyTickClock.h"
#include "tray/TTrayIcon.h"
#include "tray/TrayFallbackWindow.h"

namespace zenolt::tray {

class QtTrayHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kFallbackAfterMs = 30000;
    static constexpr int kPollMs = 500;

    // mainWindow owns the icon (its form); menu is what PopupAtCursor shows. Sets
    // QApplication::setQuitOnLastWindowClosed(false): closing a window never ends the program.
    QtTrayHost(QWidget* mainWindow, QMenu* menu, QObject* parent = nullptr);
    ~QtTrayHost() override;

    TTrayIcon& Icon() { return *icon_; }
    QtApplicationWindows& Windows() { return windows_; }
    QtTrayBackend& Backend() { return backend_; }

    // Makes the icon active as soon as a notification area exists (checked every 500 ms);
    // when none has appeared after fallbackAfterMs, shows the fallback window, and moves
    // into the notification area if one appears later.
    void Start(int fallbackAfterMs = kFallbackAfterMs);
    bool Docked() const { return docked_; }
    // Replaces the check for a notification area (tests).
    void SetTrayAvailableProbe(std::function<bool()> probe) { available_ = std::move(probe); }
    // The fallback window's close box asks (ask; a question box when empty) whether to quit,
    // and quits with this action; without one the window just closes and comes back.
    void SetQuitAction(QAction* quit, std::function<bool()> ask = {});
    // The fallback window while it exists.
    TrayFallbackWindow* FallbackWindow() const { return fallback_; }
    // A notification beside the icon; while the fallback window stands in for the icon, shown
    // there instead. Its click emits messageClicked.
    void ShowMessage(const QString& caption, const QString& text, int ms);

signals:
    void docked();
    void fallbackShown();
    void messageClicked();

private:
    void Poll();

    SteadyTickClock clock_;
    QtTrayDesktop desktop_;
    QtTrayBackend backend_;
    QtApplicationWindows windows_;
    QtPopupMenu popup_;
    QPointer<QMenu> menu_;
    std::unique_ptr<TTrayIcon> icon_;
    QTimer poll_;
    qint64 waitedMs_ = 0;
    int fallbackAfterMs_ = kFallbackAfterMs;
    bool docked_ = false;
    QPointer<TrayFallbackWindow> fallback_;
    std::function<bool()> available_;
    QPointer<QAction> quit_;
    std::function<bool()> ask_quit_;
};

// The program's tray icon: its picture, the two frames "ZENOLT1" and "ZENOLT2" built into the
// program, a frame a second, the hint, and a click or double-click opening the menu.
void ApplyProgramTraySettings(TTrayIcon& icon, const std::string& hint);

// The program's icon for its windows: the tray picture's art at 16 to 256 px.
QIcon ProgramIcon();

// Registers the built-in tray pictures (":/tray/..."); QtTrayHost does it itself. Repeats are
// harmless.
void InitTrayResources();

}  // namespace zenolt::tray
