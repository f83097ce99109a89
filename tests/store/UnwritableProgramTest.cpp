// The zenolt program on a catalogue it cannot write: a user with read access only (run through
// setpriv as nobody; the tests run as root, which may write anything) and a full disk (a small
// tmpfs). Reading commands work and say once that the catalogue needs repair; writing commands
// fail with a message and leave the tables as they were.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;
using test_support::ReadFile;
using test_support::TempDir;

struct Outcome {
    int code = -1;
    std::string out, err;
};

class UnwritableProgramTest : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user or mount";
        home_ = temp_.path();
        fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        disk_ = home_ + "/disk";
        fs::create_directories(disk_ + "/Docs");
        std::ofstream(disk_ + "/Readme.txt") << "hello";
        std::ofstream(disk_ + "/Docs/Report.doc") << "1234567";
    }

    // Runs the program with args (shell words, quoted by the caller), as prefix says.
    Outcome Zenolt(const std::string& install, const std::string& args,
                   const std::string& prefix = "") {
        const std::string out = temp_.path() + "/.out", err = temp_.path() + "/.err";
        const std::string command = prefix + " env HOME=" + home_ + " " + ZENOLT_PROGRAM +
                                    " --install-dir " + install + " --no-wait " + args + " >" +
                                    out + " 2>" + err + " </dev/null";
        const int status = std::system(command.c_str());
        Outcome r;
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    // Size and a hash of the tables, the memo file and the deletion intent (an index a failed
    // command leaves behind is rebuilt from its table, its marker says so).
    static std::string Tables(const std::string& data) {
        std::string all;
        for (const char* name :
             {"Boxes.dbf", "Disks.dbf", "Disks.fpt", "Files.dbf", "zenolt.delete"}) {
            const std::string bytes = fs::exists(data + name) ? ReadFile(data + name) : "";
            all += std::string(name) + ": " + std::to_string(bytes.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>()(bytes)) + "\n";
        }
        return all;
    }

    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }

    TempDir temp_;
    std::string home_, disk_;
};

TEST_F(UnwritableProgramTest, ReadOnlyUserReadsACatalogueThatNeedsRepair) {
    const std::string install = home_ + "/install";
    const std::string data = install + "/data/";
    for (const char* title : {"First", "Second"}) {
        ASSERT_EQ(Zenolt(install,
                         "catalog " + disk_ + " --title " + title + " --files all --no-write-title")
                      .code,
                  0);
    }
    const Outcome listed = Zenolt(install, "disks");
    // A writer was killed: its marker asks the next command to rebuild the indexes.
    std::ofstream(data + "Files.dirty");
    std::ofstream(data + "Disks.dirty");
    for (const auto& e : fs::recursive_directory_iterator(home_)) {
        fs::permissions(e.path(), fs::perms::group_read | fs::perms::others_read,
                        fs::perm_options::add);
        if (e.is_directory()) {
            fs::permissions(e.path(), fs::perms::group_exec | fs::perms::others_exec,
                            fs::perm_options::add);
        }
    }
    const std::string before = Tables(data);
    const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

    const Outcome disks = Zenolt(install, "disks", nobody);
    EXPECT_EQ(disks.code, 0) << disks.err;
    EXPECT_EQ(disks.out, listed.out);
    EXPECT_EQ(Count(disks.err, "needs repair"), 1u) << disks.err;
    EXPECT_NE(disks.err.find("Permission denied"), std::string::npos) << disks.err;

    const Outcome search = Zenolt(install, "search Report", nobody);
    EXPECT_EQ(search.code, 0) << search.err;
    EXPECT_EQ(Count(search.out, "Report.doc"), 2u) << search.out;

    const Outcome removed = Zenolt(install, "delete First", nobody);
    EXPECT_EQ(removed.code, 1);
    EXPECT_NE(removed.err.find("Permission denied"), std::string::npos) << removed.err;
    EXPECT_EQ(Tables(data), before);

    // The owner's next command repairs for real and says nothing of it.
    const Outcome owner = Zenolt(install, "disks");
    EXPECT_EQ(owner.out, listed.out);
    EXPECT_EQ(owner.err, "");
    EXPECT_FALSE(fs::exists(data + "Files.dirty"));
}

TEST_F(UnwritableProgramTest, FullDiskKeepsTheCatalogueAndStillReads) {
    const std::string mnt = home_ + "/small";
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mnt};
    const std::string install = mnt + "/install";
    const std::string data = install + "/data/";
    ASSERT_EQ(
        Zenolt(install, "catalog " + disk_ + " --title Kept --files all --no-write-title").code, 0);
    const Outcome listed = Zenolt(install, "disks");
    // Fill the disk to its last block.
    {
        std::ofstream fill(mnt + "/fill", std::ios::binary);
        const std::string block(4096, 'x');
        while (fill.write(block.data(), long(block.size())) && fill.flush()) {
        }
    }
    const std::string before = Tables(data);

    // A tree large enough to pass the table's append buffer.
    const std::string big = home_ + "/big";
    fs::create_directories(big);
    for (int i = 0; i < 400; ++i) std::ofstream(big + "/file" + std::to_string(i) + ".txt");
    const Outcome stored = Zenolt(install, "catalog " + big +
                                               " --title New --files all "
                                               "--no-write-title");
    EXPECT_EQ(stored.code, 1);
    EXPECT_NE(stored.err.find("No space left on device"), std::string::npos) << stored.err;
    EXPECT_NE(stored.err.find("the catalogue is as it was"), std::string::npos) << stored.err;

    const Outcome removed = Zenolt(install, "delete Kept");
    EXPECT_EQ(removed.code, 1);
    EXPECT_NE(removed.err.find("No space left on device"), std::string::npos) << removed.err;
    EXPECT_NE(removed.err.find("the catalogue is as it was"), std::string::npos) << removed.err;
    EXPECT_EQ(Tables(data), before);

    // A killed writer's marker: the repair cannot be written, the reading works in memory.
    std::ofstream(data + "Files.dirty");
    const Outcome disks = Zenolt(install, "disks");
    EXPECT_EQ(disks.code, 0) << disks.err;
    EXPECT_EQ(disks.out, listed.out);
    EXPECT_EQ(Count(disks.err, "needs repair"), 1u) << disks.err;
    EXPECT_NE(disks.err.find("No space left on device"), std::string::npos) << disks.err;
    const Outcome search = Zenolt(install, "search Report");
    EXPECT_EQ(search.code, 0) << search.err;
    EXPECT_EQ(Count(search.out, "Report.doc"), 1u) << search.out;
    EXPECT_EQ(Tables(data), before);
}

}  // namespace
}  // namespace zenolt
