/*
 * Parses --drive values, reads free space through statvfs, decodes the escapes found in udev
 * labels and in /proc/self/mountinfo, and finds mount points in mountinfo text. FindMountPoint
 * builds a "major:minor" string and hands FindMountinfoLine a predicate. That function splits each
 * line into whitespace fields, decodes the mount point and returns the first line the predicate
 * accepts. The base DriveService offers no mount watch, while the fake hands out a FakeMountWatch
 * and keeps a raw pointer to it.
 */
#include "platform/Drives.h"

#include <sys/statvfs.h>

#include <sstream>

#include "platform/FakeMountWatch.h"

namespace zenolt {
namespace {

// Returning -1 for a non-hex character makes the caller copy the escape as literal text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::optional<DriveKind> DriveKindFromName(const std::string& name) {
    if (name == "floppy") return dkFloppy;
    if (name == "zip") return dkZip;
    if (name == "cdrom") return dkCDRom;
    return std::nullopt;
}

Status ParseDriveOption(const std::string& value, Drive* drive) {
    *drive = Drive{};
    std::string dir = value;
    // rfind takes the last colon, so "/mnt/a:b:cdrom" gives directory "/mnt/a:b" and kind cdrom,
    // while "/mnt/a:b" stays whole because "b" names no kind.
    const size_t colon = value.rfind(':');
    if (colon != std::string::npos) {
        if (const std::optional<DriveKind> kind = DriveKindFromName(value.substr(colon + 1))) {
            dir = value.substr(0, colon);
            drive->kind = *kind;
        }
    }
    // This is checked after the suffix is stripped, so ":zip" on its own is rejected.
    if (dir.empty()) return Status::InvalidArgument("--drive needs a directory");
    drive->type = drive->kind == dkCDRom ? kDriveCdRom : kDriveRemovable;
    drive->caption = dir + " Drive";
    drive->directory = WithSlash(dir);
    return Status::Ok();
}

int64_t StatvfsFreeSpace(const std::string& root) {
    if (root.empty()) return -1;
    struct statvfs sv;
    if (statvfs(root.c_str(), &sv) != 0) return -1;
    // f_bavail counts the blocks available to unprivileged users, in units of f_frsize; for
    // example, 1000 blocks of 4096 bytes give 4096000.
    return static_cast<int64_t>(sv.f_bavail) * static_cast<int64_t>(sv.f_frsize);
}

std::string DecodeUdevEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // i + 3 < size ensures that all four characters of \xNN are present, so "A\x20B" becomes
        // "A B". A malformed escape is copied byte by byte.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int hi = HexDigit(text[i + 2]), lo = HexDigit(text[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string DecodeMountinfoEscapes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Three digits follow the backslash, and "\040" gives 32, a space. The value is
        // accumulated even from non-octal characters but is then discarded, and the < 256 test
        // rejects forms such as "\777" (511).
        if (text[i] == '\\' && i + 3 < text.size()) {
            int value = 0;
            bool octal = true;
            for (size_t k = 1; k <= 3; ++k) {
                const char c = text[i + k];
                if (c < '0' || c > '7') octal = false;
                value = value * 8 + (c - '0');
            }
            if (octal && value < 256) {
                out += char(value);
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool FindMountinfoLine(const std::string& mountinfo,
                       const std::function<bool(const MountinfoLine&)>& match,
                       MountinfoLine* found) {
    // Fields: id parent major:minor root mount-point options ... - fstype source super-options
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent;
        MountinfoLine entry;
        // Lines with fewer than five fields are skipped. The fields after the mount point are
        // never read.
        if (!(fields >> id >> parent >> entry.device_numbers >> entry.root >> entry.mount_point)) {
            continue;
        }
        entry.mount_point = DecodeMountinfoEscapes(entry.mount_point);
        if (match(entry)) {
            *found = std::move(entry);
            return true;
        }
    }
    return false;
}

std::string FindMountPoint(const std::string& mountinfo, unsigned major, unsigned minor) {
    const std::string wanted = std::to_string(major) + ":" + std::to_string(minor);
    MountinfoLine found;
    const bool mounted = FindMountinfoLine(
        mountinfo,
        [&](const MountinfoLine& line) {
            // A root of "/" selects a mount of the whole file system rather than a mount of one of
            // its subdirectories.
            return line.device_numbers == wanted && line.root == "/";
        },
        &found);
    return mounted ? found.mount_point : std::string();
}

std::unique_ptr<MountWatch> DriveService::WatchMounts() { return nullptr; }

std::unique_ptr<MountWatch> FakeDriveService::WatchMounts() {
    auto made = std::make_unique<FakeMountWatch>();
    // The pointer does not own the watch, so it dangles once the caller destroys the returned
    // watch.
    watch = made.get();
    return made;
}

}  // namespace zenolt
