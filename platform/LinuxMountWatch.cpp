/*
 * Detects drives that have become mounted by listing them again whenever a udev block event or a
 * mount table change is signalled. Callers wait on the descriptors from Handles, then call
 * TakeMounted. TakeMounted drains the udev queue, rereads mountinfo and passes every drive with
 * its mounted flag to the tracker, whose result it returns. The constructor calls it once so the
 * tracker starts from the current state.
 */
#include "platform/LinuxMountWatch.h"

#include <fcntl.h>
#include <libudev.h>
#include <unistd.h>

#include <cerrno>

namespace zenolt {

LinuxMountWatch::LinuxMountWatch(DriveService& drives) : drives_(drives) {
    // Either source alone still serves: without udev events (no udev daemon, as in a
    // container) the mount table's changes remain.
    udev_ = udev_new();
    if (udev_ != nullptr) {
        // The "udev" source delivers events after udev has processed them, so the device
        // properties are already set.
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ != nullptr &&
            (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
             udev_monitor_enable_receiving(monitor_) < 0)) {
            // A monitor that cannot filter or receive is dropped rather than kept half set up.
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    // On failure the descriptor stays negative, and Handles leaves it out.
    mountinfo_fd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    TakeMounted();  // learns what is mounted already
}

LinuxMountWatch::~LinuxMountWatch() {
    if (mountinfo_fd_ >= 0) close(mountinfo_fd_);
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
}

std::vector<WatchHandle> LinuxMountWatch::Handles() const {
    std::vector<WatchHandle> handles;
    // The true flag goes only with the mountinfo descriptor, the one the kernel marks with an
    // exceptional condition.
    if (monitor_ != nullptr) handles.push_back({udev_monitor_get_fd(monitor_), false});
    if (mountinfo_fd_ >= 0) handles.push_back({mountinfo_fd_, true});
    return handles;
}

std::string LinuxMountWatch::ReadMountinfo() {
    std::string text;
    // Seeking back to the start makes each call read the whole table.
    if (mountinfo_fd_ < 0 || lseek(mountinfo_fd_, 0, SEEK_SET) < 0) return text;
    char buffer[8192];
    for (;;) {
        const ssize_t got = read(mountinfo_fd_, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, size_t(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    return text;
}

std::vector<Drive> LinuxMountWatch::TakeMounted() {
    // The monitor's socket does not block: drain what is queued, the list below is fresh.
    if (monitor_ != nullptr) {
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            udev_device_unref(device);
        }
    }
    const std::string mountinfo = ReadMountinfo();
    std::vector<std::pair<Drive, bool>> now;
    for (const Drive& drive : drives_.ListDrives()) {
        // Directory drives are looked up in the table read here, while device drives go through
        // MountRoot, which reads the table again.
        const bool mounted = drive.device.empty() ? IsMountPoint(mountinfo, drive.directory)
                                                  : !drives_.MountRoot(drive).empty();
        now.emplace_back(drive, mounted);
    }
    return tracker_.Update(now);
}

}  // namespace zenolt
