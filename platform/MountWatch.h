#pragma once
// Watching for media mounted while the program runs: the drive service hands out a watch whose
// descriptors the caller's event loop waits on; when one is ready, TakeMounted says which of the
// drives offered for cataloguing have had a file system mounted since the last look.
//
// A drive counts as mounted when a device drive has a mount point, or when a file system is
// mounted on a --drive directory (a disk image or share mounted by hand). Drives mounted before
// the watch began are never reported; a drive unmounted or removed and mounted again is.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Drives.h"

namespace zenolt {

// A descriptor to wait on: for reading, or (priority) for an exceptional condition, which is
// how the kernel tells that /proc/self/mountinfo changed.
struct WatchHandle {
    int fd = -1;
    bool priority = false;
};

class MountWatch {
public:
    virtual ~MountWatch() = default;
    virtual std::vector<WatchHandle> Handles() const = 0;
    // Consumes what made the descriptors ready; the drives newly mounted, in list order.
    virtual std::vector<Drive> TakeMounted() = 0;
};

// The state behind a watch, without the operating system: given each drive listed now and
// whether it is mounted, which ones were not mounted (or not listed) at the last update. The
// first update only learns.
class MountTracker {
public:
    std::vector<Drive> Update(const std::vector<std::pair<Drive, bool>>& now);

    // What identifies a drive between two lists: its device, else its directory.
    static std::string Key(const Drive& drive);

private:
    std::map<std::string, bool> mounted_;
    bool learned_ = false;
};

// True when a file system is mounted on directory (trailing "/" ignored) in a mountinfo text.
bool IsMountPoint(const std::string& mountinfo, const std::string& directory);

}  // namespace zenolt
