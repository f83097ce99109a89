/*
 * Lists drives from udev's block devices, keeping those that can hold a file system and whose
 * media are removable. The list is sorted by kernel name and followed by the directories given at
 * construction. MountRoot turns a drive into a directory ending in '/' by matching its node's
 * device number against /proc/self/mountinfo. VolumeLabel asks libblkid first and falls back to
 * the label udev recorded. The mount watch it creates calls back into ListDrives and MountRoot.
 */
#include "platform/LinuxDriveService.h"

#include <blkid/blkid.h>
#include <libudev.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/LinuxMountWatch.h"

namespace zenolt {
namespace {

std::string Property(udev_device* device, const char* name) {
    const char* value = udev_device_get_property_value(device, name);
    return value == nullptr ? std::string() : std::string(value);
}

// Removable: sysfs "removable" of the whole disk, or a disk on the usb or mmc bus.
bool IsRemovable(udev_device* device) {
    // A partition carries no removable attribute of its own, so the whole disk above it is
    // checked; the bus property is still read from the device as given.
    udev_device* disk = device;
    const char* devtype = udev_device_get_devtype(device);
    if (devtype != nullptr && std::strcmp(devtype, "partition") == 0) {
        disk = udev_device_get_parent_with_subsystem_devtype(device, "block", "disk");
        if (disk == nullptr) return false;
    }
    const char* removable = udev_device_get_sysattr_value(disk, "removable");
    if (removable != nullptr && removable[0] == '1') return true;
    const std::string bus = Property(device, "ID_BUS");
    if (bus == "usb") return true;
    // A disk with an mmc parent counts as removable even when its removable attribute is not 1.
    return udev_device_get_parent_with_subsystem_devtype(disk, "mmc", nullptr) != nullptr;
}

// Pairs the kernel name with the drive only for sorting; the name is dropped afterwards.
struct Found {
    std::string sysname;
    Drive drive;
};

}  // namespace

std::vector<Drive> LinuxDriveService::ListDrives() {
    std::vector<Found> found;
    if (udev* context = udev_new()) {
        udev_enumerate* enumerate = udev_enumerate_new(context);
        udev_enumerate_add_match_subsystem(enumerate, "block");
        udev_enumerate_scan_devices(enumerate);
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
            udev_device* device =
                udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
            // A device that udev cannot open is skipped.
            if (device == nullptr) continue;
            const char* sysname = udev_device_get_sysname(device);
            const char* node = udev_device_get_devnode(device);
            const char* devtype = udev_device_get_devtype(device);
            // Devices without a node, name or type cannot be opened or classified, so they are
            // passed over.
            if (sysname != nullptr && node != nullptr && devtype != nullptr) {
                const std::string name = sysname;
                const bool partition = std::strcmp(devtype, "partition") == 0;
                // CD drives are known from udev's ID_CDROM. Floppies are also recognised by a
                // kernel name starting with "fd", as in "fd0".
                const bool cdrom = Property(device, "ID_CDROM") == "1";
                const bool floppy =
                    Property(device, "ID_TYPE") == "floppy" || name.rfind("fd", 0) == 0;
                const bool has_fs = !Property(device, "ID_FS_TYPE").empty();
                // One item per device that can hold a file system: a partition, a whole disk
                // holding a file system, or a drive whose media come and go.
                const bool can_hold = partition || has_fs || cdrom || floppy;
                // CD and floppy drives are taken even with no medium. Other devices must pass
                // IsRemovable, which leaves fixed disks and their partitions out.
                if (can_hold && (cdrom || floppy || IsRemovable(device))) {
                    Found item;
                    item.sysname = name;
                    // Example: partition sdb1 gets the caption "sdb1 Drive".
                    item.drive.caption = name + " Drive";
                    item.drive.device = node;
                    item.drive.type = cdrom ? kDriveCdRom : kDriveRemovable;
                    // Anything that is neither a CD nor a floppy is reported as the zip kind.
                    item.drive.kind = cdrom ? dkCDRom : floppy ? dkFloppy : dkZip;
                    found.push_back(std::move(item));
                }
            }
            udev_device_unref(device);
        }
        udev_enumerate_unref(enumerate);
        udev_unref(context);
    }
    // Compares kernel names bytewise, so "sdb10" sorts before "sdb2"; udev's enumeration order is
    // not relied on.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.sysname < b.sysname; });
    std::vector<Drive> drives;
    for (Found& item : found) drives.push_back(std::move(item.drive));
    // Extra directories keep their given order after the devices.
    drives.insert(drives.end(), extra_.begin(), extra_.end());
    return drives;
}

std::string LinuxDriveService::MountRoot(const Drive& drive) {
    // A directory drive is its own root and is returned as stored.
    if (!drive.directory.empty()) return drive.directory;
    struct stat st;
    // The node must be a block device, because its device number identifies the mount in
    // mountinfo.
    if (stat(drive.device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return {};
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    std::string point = FindMountPoint(text.str(), major(st.st_rdev), minor(st.st_rdev));
    if (point.empty()) return {};
    // Example: the mount point "/media/stick" comes back as "/media/stick/".
    if (point.back() != '/') point += '/';
    return point;
}

std::string LinuxDriveService::VolumeLabel(const Drive& drive) {
    if (drive.device.empty()) return {};
    std::string label;
    // Probing opens the node, which needs read access; when that fails, control falls through to
    // the udev lookup below.
    if (blkid_probe probe = blkid_new_probe_from_filename(drive.device.c_str())) {
        blkid_probe_enable_superblocks(probe, 1);
        // Only the label is requested from the superblock probe.
        blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL);
        const char* value = nullptr;
        size_t length = 0;
        if (blkid_do_safeprobe(probe) == 0 &&
            blkid_probe_lookup_value(probe, "LABEL", &value, &length) == 0 && value != nullptr) {
            // The reported length may count a terminating zero, so strnlen limits the copy to the
            // text.
            label.assign(value, strnlen(value, length));
        }
        blkid_free_probe(probe);
        // When the probe opens but finds no label, the empty label is returned without asking
        // udev.
        return label;
    }
    // Not readable by this user: udev's copy, with its escapes decoded.
    if (udev* context = udev_new()) {
        struct stat st;
        if (stat(drive.device.c_str(), &st) == 0) {
            // The device is looked up by its block device number, not by the node's path.
            if (udev_device* device = udev_device_new_from_devnum(context, 'b', st.st_rdev)) {
                label = DecodeUdevEscapes(Property(device, "ID_FS_LABEL_ENC"));
                udev_device_unref(device);
            }
        }
        udev_unref(context);
    }
    return label;
}

std::unique_ptr<MountWatch> LinuxDriveService::WatchMounts() {
    return std::make_unique<LinuxMountWatch>(*this);
}

}  // namespace zenolt
