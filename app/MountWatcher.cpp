/*
 * Connects a drive service's mount watch to the Qt event loop through one QSocketNotifier per
 * watch handle, which watches Exception for priority handles and Read for the others. When any
 * notifier fires, Look hands each drive from TakeMounted to the callback; notifiers exist only
 * when watch_ is set.
 */
#include "app/MountWatcher.h"

#include <QSocketNotifier>

#include "platform/MountWatch.h"

namespace zenolt {

MountWatcher::MountWatcher(DriveService& drives, std::function<void(const Drive&)> mounted,
                           QObject* parent)
    : QObject(parent), watch_(drives.WatchMounts()), mounted_(std::move(mounted)) {
    if (!watch_) return;
    for (const WatchHandle& handle : watch_->Handles()) {
        auto* notifier = new QSocketNotifier(
            handle.fd, handle.priority ? QSocketNotifier::Exception : QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, &MountWatcher::Look);
    }
}

MountWatcher::~MountWatcher() {
    // The notifiers go before the descriptors they watch are closed.
    qDeleteAll(findChildren<QSocketNotifier*>());
}

void MountWatcher::Look() {
    for (const Drive& drive : watch_->TakeMounted()) mounted_(drive);
}

}  // namespace zenolt
