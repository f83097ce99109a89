#pragma once
// Drive services: the drives offered for cataloguing, the mounted root of a drive (looked up
// again at each use: a stick is mounted and unmounted while the program runs), the volume label
// as stored on the medium, and free space.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Status.h"

namespace zenolt {

class FakeMountWatch;
class MountWatch;

// Stored in a disk record's DISKTYPE.
enum DriveKind : int { dkFloppy = 0, dkZip = 1, dkCDRom = 2 };

// The kind named "floppy", "zip" or "cdrom" (--drive DIR:KIND, --kind KIND); none for others.
std::optional<DriveKind> DriveKindFromName(const std::string& name);

// The original platform's drive types: removable 2, CD-ROM 5.
enum DriveType : int { kDriveRemovable = 2, kDriveCdRom = 5 };

struct Drive {
    std::string caption;    // "sdb1 Drive", "/mnt/img Drive"
    std::string device;     // "/dev/sdb1"; empty for a directory added with --drive
    std::string directory;  // the directory of a --drive item; empty for a device
    int type = kDriveRemovable;
    DriveKind kind = dkZip;
};

// Parses the value of --drive: DIR[:floppy|zip|cdrom]. The suffix is taken only when it names
// one of the three kinds, so a directory whose name holds ":" stays whole. Kind zip by default.
Status ParseDriveOption(const std::string& value, Drive* drive);

class DriveService {
public:
    virtual ~DriveService() = default;

    // Optical and removable devices sorted by kernel name, then the --drive directories.
    virtual std::vector<Drive> ListDrives() = 0;

    // The drive's root with a trailing "/", or empty when nothing is mounted.
    virtual std::string MountRoot(const Drive& drive) = 0;

    // The label as stored on the medium; empty when there is none or it cannot be read.
    virtual std::string VolumeLabel(const Drive& drive) = 0;

    // Bytes free for the user on the file system holding root; -1 when that cannot be read.
    virtual int64_t FreeSpace(const std::string& root) = 0;

    // A watch telling when these drives get media mounted (platform/MountWatch.h); null when
    // the service cannot tell. The service must outlive the watch.
    virtual std::unique_ptr<MountWatch> WatchMounts();
};

// Bytes free through statvfs; -1 on failure.
int64_t StatvfsFreeSpace(const std::string& root);

// Decodes udev's \xNN escapes (ID_FS_LABEL_ENC).
std::string DecodeUdevEscapes(const std::string& text);

// Decodes the \NNN octal escapes of /proc/self/mountinfo.
std::string DecodeMountinfoEscapes(const std::string& text);

// One line of a mountinfo text, the fields the drive code reads.
struct MountinfoLine {
    std::string device_numbers;  // "major:minor"
    std::string root;            // the mounted directory of the file system, "/" for all of it
    std::string mount_point;     // escapes decoded
};

// The first line of a mountinfo text that match accepts; false when none does (malformed lines
// are skipped).
bool FindMountinfoLine(const std::string& mountinfo,
                       const std::function<bool(const MountinfoLine&)>& match,
                       MountinfoLine* found);

// The mount point of the device numbered (major, minor) in a mountinfo text; empty if none.
std::string FindMountPoint(const std::string& mountinfo, unsigned major, unsigned minor);

// A test double holding a fixed list of drives and answers.
class FakeDriveService : public DriveService {
public:
    std::vector<Drive> drives;
    std::string root;   // answer of MountRoot for every drive
    std::string label;  // answer of VolumeLabel for device drives
    int64_t free_space = -1;

    std::vector<Drive> ListDrives() override { return drives; }
    std::string MountRoot(const Drive& drive) override {
        return drive.directory.empty() ? root : drive.directory;
    }
    std::string VolumeLabel(const Drive& drive) override {
        return drive.device.empty() ? std::string() : label;
    }
    int64_t FreeSpace(const std::string&) override { return free_space; }
    // A FakeMountWatch, also kept in watch for the test to announce mounts with.
    std::unique_ptr<MountWatch> WatchMounts() override;
    FakeMountWatch* watch = nullptr;
};

}  // namespace zenolt
