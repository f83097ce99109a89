/*
 * Tests how a drive option string becomes a Drive and how LinuxDriveService reports a drive that
 * is a plain directory. Also tests the helpers that decode udev and mountinfo escapes and find a
 * mount point by device number in mountinfo text. The option is a directory, optionally followed
 * by ":" and a kind. Nonexistent paths and devices are used to check the empty and -1 answers.
 */
#include "platform/Drives.h"

#include <gtest/gtest.h>

#include "platform/LinuxDriveService.h"

namespace zenolt {
namespace {

TEST(DriveOptionTest, Table) {
    struct Case {
        const char* value;
        bool ok;
        const char* directory;
        const char* caption;
        DriveKind kind;
        int type;
    };
    // Only a ":floppy", ":cdrom" or ":zip" suffix picks the kind; any other suffix, as in
    // "/mnt/a:b", stays part of the directory and the kind is zip. Only cdrom gets kDriveCdRom as
    // its type. The directory gets exactly one trailing "/", while the caption keeps the text as
    // given plus " Drive". An empty directory is rejected.
    const Case cases[] = {
        {"/mnt/img", true, "/mnt/img/", "/mnt/img Drive", dkZip, kDriveRemovable},
        {"/mnt/img/", true, "/mnt/img/", "/mnt/img/ Drive", dkZip, kDriveRemovable},
        {"/mnt/f:floppy", true, "/mnt/f/", "/mnt/f Drive", dkFloppy, kDriveRemovable},
        {"/mnt/c:cdrom", true, "/mnt/c/", "/mnt/c Drive", dkCDRom, kDriveCdRom},
        {"/mnt/z:zip", true, "/mnt/z/", "/mnt/z Drive", dkZip, kDriveRemovable},
        {"/mnt/a:b", true, "/mnt/a:b/", "/mnt/a:b Drive", dkZip, kDriveRemovable},
        {":cdrom", false, "", "", dkZip, 0},
        {"", false, "", "", dkZip, 0},
    };
    for (const Case& c : cases) {
        Drive drive;
        const Status status = ParseDriveOption(c.value, &drive);
        ASSERT_EQ(status.ok(), c.ok) << c.value;
        if (!c.ok) continue;
        EXPECT_EQ(drive.directory, c.directory);
        EXPECT_EQ(drive.caption, c.caption);
        EXPECT_EQ(drive.kind, c.kind) << c.value;
        EXPECT_EQ(drive.type, c.type) << c.value;
        EXPECT_TRUE(drive.device.empty());
    }
}

TEST(DriveServiceTest, DirectoryDrivesHaveTheirRootAndNoLabel) {
    Drive drive;
    ASSERT_TRUE(ParseDriveOption("/tmp:floppy", &drive).ok());
    // The service is built over the one parsed drive, which is the last in its list.
    LinuxDriveService service({drive});
    const std::vector<Drive> drives = service.ListDrives();
    ASSERT_FALSE(drives.empty());
    EXPECT_EQ(drives.back().caption, "/tmp Drive");
    EXPECT_EQ(service.MountRoot(drives.back()), "/tmp/");
    EXPECT_EQ(service.VolumeLabel(drives.back()), "");
    EXPECT_GT(service.FreeSpace("/tmp/"), 0);
    // FreeSpace returns -1 for a path that does not exist, including the empty path.
    EXPECT_EQ(service.FreeSpace("/no/such/dir/"), -1);
    EXPECT_EQ(service.FreeSpace(""), -1);
    // A device that is not there is not mounted anywhere.
    Drive gone;
    gone.device = "/dev/zenolt-no-such-device";
    EXPECT_EQ(service.MountRoot(gone), "");
    EXPECT_EQ(service.VolumeLabel(gone), "");
}

TEST(DriveServiceTest, DecodesEscapes) {
    EXPECT_EQ(DecodeUdevEscapes("MY\\x20DISK\\x2f1"), "MY DISK/1");
    // Malformed escapes are kept unchanged: a non-hex "\xZZ" and a "\x4" with one digit.
    EXPECT_EQ(DecodeUdevEscapes("bad\\xZZ\\x4"), "bad\\xZZ\\x4");
    EXPECT_EQ(DecodeMountinfoEscapes("/media/u/MY\\040DISK"), "/media/u/MY DISK");
    // Mountinfo escapes take three octal digits, so "\134" becomes a backslash while "\9" is left
    // as it is.
    EXPECT_EQ(DecodeMountinfoEscapes("/a\\134b\\9"), "/a\\b\\9");
}

TEST(DriveServiceTest, FindsMountPointByDeviceNumber) {
    // The third field of each line is major:minor. For 8:17 the answer is the mount whose root
    // field is "/", not the "/sub" bind, with "\040" decoded. The "garbage" line is skipped
    // without error, and 11:0 matches no line, giving "".
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "40 22 8:17 /sub /bind rw - vfat /dev/sdb1 rw\n"
        "41 22 8:17 / /media/u/MY\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n"
        "garbage\n";
    EXPECT_EQ(FindMountPoint(mountinfo, 8, 17), "/media/u/MY STICK");
    EXPECT_EQ(FindMountPoint(mountinfo, 8, 1), "/");
    EXPECT_EQ(FindMountPoint(mountinfo, 11, 0), "");
}

}  // namespace
}  // namespace zenolt
