#pragma once
// Cursor, keyboard state, queued calls, timers and icon loading on Qt.

#include <QObject>
#include <QTimer>

#include "tray/TrayServices.h"

namespace zenolt::tray {

// A QTimer as the tray's one platform timer.
class QtPlatformTimer : public IPlatformTimer {
public:
    QtPlatformTimer();
    void SetHandler(std::function<void()> handler) override;
    void SetInterval(int ms) override;
    void SetEnabled(bool enabled) override;

private:
    QTimer timer_;
    std::function<void()> handler_;
};

class QtTrayDesktop : public ITrayDesktop {
public:
    // Where the built-in pictures live: ":/tray/NAME.png".
    static QString ResourcePath(const std::string& name);

    TrayPoint CursorPos() override;
    TShiftState KeyState() override;
    void Post(std::function<void()> call) override;
    std::unique_ptr<IPlatformTimer> CreateTimer() override;
    TrayPicture LoadIconFile(const std::string& path) override;
    TrayPicture LoadIconResource(const std::string& name, int edge) override;

private:
    QObject context_;  // queued calls die with the desktop
};

}  // namespace zenolt::tray
