/*
 * Keeps mount state between looks: Update compares each listed drive's flag with the last list and
 * returns the drives newly mounted, while IsMountPoint checks one directory against a mountinfo
 * text.
 */
#include "platform/MountWatch.h"

namespace zenolt {

std::string MountTracker::Key(const Drive& drive) {
    return drive.device.empty() ? "dir:" + drive.directory : "dev:" + drive.device;
}

std::vector<Drive> MountTracker::Update(const std::vector<std::pair<Drive, bool>>& now) {
    std::map<std::string, bool> mounted;
    std::vector<Drive> fresh;
    for (const auto& [drive, is_mounted] : now) {
        const std::string key = Key(drive);
        const auto before = mounted_.find(key);
        const bool was_mounted = before != mounted_.end() && before->second;
        // The first call only records. A key listed twice is reported once, and its last entry
        // decides the stored flag.
        if (learned_ && is_mounted && !was_mounted && !mounted.count(key)) fresh.push_back(drive);
        mounted[key] = is_mounted;
    }
    // A drive no longer listed is forgotten: plugged in again, it is new again.
    mounted_ = std::move(mounted);
    learned_ = true;
    return fresh;
}

bool IsMountPoint(const std::string& mountinfo, const std::string& directory) {
    std::string wanted = directory;
    while (wanted.size() > 1 && wanted.back() == '/') wanted.pop_back();
    if (wanted.empty()) return false;
    MountinfoLine found;
    return FindMountinfoLine(
        mountinfo, [&](const MountinfoLine& line) { return line.mount_point == wanted; }, &found);
}

}  // namespace zenolt
