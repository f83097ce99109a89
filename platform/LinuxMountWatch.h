#pragma once
// The mount watch on Linux: a libudev monitor of block devices (a stick plugged in, a disc
// inserted) and /proc/self/mountinfo, which the kernel marks with an exceptional condition
// whenever the mount table changes (the desktop's automounter mounts a medium a moment after
// udev announced it). Each look lists the drives again through the drive service, so drives
// handed to the program later are watched too.

#include <memory>
#include <string>

#include "platform/MountWatch.h"

struct udev;
struct udev_monitor;

namespace zenolt {

class LinuxMountWatch : public MountWatch {
public:
    // drives must outlive the watch. Learns what is mounted now, which is never reported.
    explicit LinuxMountWatch(DriveService& drives);
    ~LinuxMountWatch() override;
    LinuxMountWatch(const LinuxMountWatch&) = delete;
    LinuxMountWatch& operator=(const LinuxMountWatch&) = delete;

    std::vector<WatchHandle> Handles() const override;
    std::vector<Drive> TakeMounted() override;

private:
    std::string ReadMountinfo();  // from the watched descriptor, which re-arms it

    DriveService& drives_;
    MountTracker tracker_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int mountinfo_fd_ = -1;
};

}  // namespace zenolt
