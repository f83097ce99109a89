/*
 * Wraps a QTimer with precise timing. SetHandler replaces any earlier handler, and SetEnabled
 * starts or stops the timer at the current interval.
 */
#include "tray/QtPlatformTimer.h"

namespace zenolt::tray {

QtPlatformTimer::QtPlatformTimer() { timer_.setTimerType(Qt::PreciseTimer); }

void QtPlatformTimer::SetHandler(std::function<void()> handler) {
    handler_ = std::move(handler);
    // Dropping the earlier connection keeps repeated SetHandler calls from firing several lambdas
    // on each tick.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (handler_) handler_();
    });
}

void QtPlatformTimer::SetInterval(int ms) { timer_.setInterval(ms); }

void QtPlatformTimer::SetEnabled(bool enabled) {
    if (enabled) {
        timer_.start();
    } else {
        timer_.stop();
    }
}

}  // namespace zenolt::tray
