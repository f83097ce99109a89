// The mount watch: which drives count as newly mounted (a table over a model of lists), the
// mount points a mountinfo text names, and the Linux watch seeing a real mount on a --drive
// folder through its descriptor.

#include "platform/MountWatch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/LinuxDriveService.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

Drive Device(const std::string& name) {
    Drive drive;
    drive.caption = name + " Drive";
    drive.device = "/dev/" + name;
    return drive;
}

std::vector<std::string> Captions(const std::vector<Drive>& drives) {
    std::vector<std::string> captions;
    for (const Drive& drive : drives) captions.push_back(drive.caption);
    return captions;
}

// Each step lists the drives with their mounted state and names the drives reported.
TEST(MountTrackerTest, ReportsOnlyDrivesThatBecameMounted) {
    struct Step {
        const char* what;
        std::vector<std::pair<std::string, bool>> listed;
        std::vector<std::string> reported;
    };
    const Step steps[] = {
        {"first look: mounted already, never reported", {{"sdb1", true}, {"sr0", false}}, {}},
        {"nothing changed", {{"sdb1", true}, {"sr0", false}}, {}},
        {"a disc mounted", {{"sdb1", true}, {"sr0", true}}, {"sr0 Drive"}},
        {"still mounted", {{"sdb1", true}, {"sr0", true}}, {}},
        {"a stick plugged in, not yet mounted",
         {{"sdb1", true}, {"sdc1", false}, {"sr0", true}},
         {}},
        {"the automounter mounts it",
         {{"sdb1", true}, {"sdc1", true}, {"sr0", true}},
         {"sdc1 Drive"}},
        {"disc ejected", {{"sdb1", true}, {"sdc1", true}, {"sr0", false}}, {}},
        {"stick pulled out", {{"sdb1", true}, {"sr0", false}}, {}},
        {"stick back, mounted at once; disc back",
         {{"sdb1", true}, {"sdc1", true}, {"sr0", true}},
         {"sdc1 Drive", "sr0 Drive"}},
    };
    MountTracker tracker;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<std::pair<Drive, bool>> now;
        for (const auto& [name, mounted] : step.listed) now.emplace_back(Device(name), mounted);
        EXPECT_EQ(Captions(tracker.Update(now)), step.reported);
    }
}

TEST(MountTrackerTest, DevicesAndDirectoriesAreDistinctDrives) {
    Drive folder;
    folder.caption = "/mnt/img Drive";
    folder.directory = "/mnt/img/";
    MountTracker tracker;
    tracker.Update({{Device("sdb1"), false}, {folder, false}});
    EXPECT_EQ(Captions(tracker.Update({{Device("sdb1"), false}, {folder, true}})),
              std::vector<std::string>{"/mnt/img Drive"});
    EXPECT_NE(MountTracker::Key(folder), MountTracker::Key(Device("sdb1")));
}

TEST(MountWatchTest, MountPointsOfAMountinfoText) {
    const std::string mountinfo =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "41 22 8:17 / /media/u/MY\\040STICK rw,nosuid - vfat /dev/sdb1 rw\n"
        "garbage\n";
    struct Case {
        const char* directory;
        bool mounted;
    };
    for (const Case& c : {Case{"/media/u/MY STICK", true}, Case{"/media/u/MY STICK/", true},
                          Case{"/media/u", false}, Case{"/", true}, Case{"", false},
                          Case{"/media/u/MY\\040STICK", false}}) {
        EXPECT_EQ(IsMountPoint(mountinfo, c.directory), c.mounted) << c.directory;
    }
}

// A file system mounted on a --drive folder while the watch runs: its descriptor wakes a poll
// and the folder is reported once. Needs the right to mount (CI runs as root).
TEST(MountWatchTest, LinuxWatchSeesAMountOnADriveFolder) {
    test_support::TempDir temp;
    const std::string folder = temp.path() + "/image/";
    std::filesystem::create_directories(folder);
    Drive drive;
    ASSERT_TRUE(ParseDriveOption(folder, &drive).ok());
    LinuxDriveService service({drive});
    std::unique_ptr<MountWatch> watch = service.WatchMounts();
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->TakeMounted().empty()) << "a plain folder is not a mounted medium";
    if (mount("zenolt-test", folder.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    }
    std::vector<pollfd> fds;
    for (const WatchHandle& handle : watch->Handles()) {
        fds.push_back({handle.fd, short(handle.priority ? POLLPRI : POLLIN), 0});
    }
    const int ready = poll(fds.data(), fds.size(), 5000);
    const std::vector<Drive> mounted = watch->TakeMounted();
    const std::vector<Drive> again = watch->TakeMounted();
    umount(folder.c_str());
    EXPECT_GT(ready, 0) << "the mount woke the poll";
    EXPECT_EQ(Captions(mounted), std::vector<std::string>{drive.caption});
    EXPECT_TRUE(again.empty()) << "reported once";
    EXPECT_TRUE(watch->TakeMounted().empty()) << "an unmount is no news";
}

}  // namespace
}  // namespace zenolt
