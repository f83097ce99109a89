#pragma once
// The drive service's mount watch on the Qt event loop: its descriptors wait in socket notifiers,
// and each drive newly mounted is handed to the callback.

#include <QObject>
#include <functional>
#include <memory>

#include "platform/Drives.h"

namespace zenolt {

class MountWatch;

class MountWatcher : public QObject {
    Q_OBJECT

public:
    // Does nothing when the service cannot watch (WatchMounts gives null).
    MountWatcher(DriveService& drives, std::function<void(const Drive&)> mounted,
                 QObject* parent = nullptr);
    ~MountWatcher() override;

    bool Watching() const { return watch_ != nullptr; }

private:
    void Look();

    std::unique_ptr<MountWatch> watch_;
    std::function<void(const Drive&)> mounted_;
};

}  // namespace zenolt
