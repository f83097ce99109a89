#pragma once
// Cursor, keyboard state, queued calls, timers and icon loading on Qt.

#include <QObject>

#include "tray/TrayServices.h"

namespace zenolt::tray {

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
