#pragma once
// The tray's one platform timer on Qt.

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

}  // namespace zenolt::tray
