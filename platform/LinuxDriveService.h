#pragma once
// Drive services on libudev (the device list), /proc/self/mountinfo (mount points), libblkid
// (volume labels) and statvfs (free space).

#include "platform/Drives.h"

namespace zenolt {

class LinuxDriveService : public DriveService {
public:
    // extra: directories added with --drive, listed after the devices.
    explicit LinuxDriveService(std::vector<Drive> extra = {}) : extra_(std::move(extra)) {}

    std::vector<Drive> ListDrives() override;
    std::string MountRoot(const Drive& drive) override;
    std::string VolumeLabel(const Drive& drive) override;
    int64_t FreeSpace(const std::string& root) override { return StatvfsFreeSpace(root); }
    std::unique_ptr<MountWatch> WatchMounts() override;

private:
    std::vector<Drive> extra_;
};

}  // namespace zenolt
