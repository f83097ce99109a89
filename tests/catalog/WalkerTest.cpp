/*
 * Tests the directory walker's events: each directory's "D" line with a trailing slash, then its
 * files that pass the mask, then its subdirectories, entered depth-first. Most cases run on a
 * FakeFileSystem, which counts open handles, so a test can check the walk's ordering, attribute
 * filtering, handle bound and cleanup after an exception. RunWalkAhead is checked against a direct
 * walk of the same tree. The last tests walk real directories made with TempTree, and run the
 * separate walk_print helper as an unprivileged user.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>

#include "catalog/FileIterator.h"
#include "catalog/WalkAhead.h"
#include "platform/FakeFileSystem.h"
#include "tests/catalog/TempTree.h"

namespace zenolt {
namespace {

// Runs a walk and records its events as "D dir" and "F path" lines.
std::vector<std::string> Walk(TFileIterator& walker, const std::string& mask,
                              const std::string& start) {
    std::vector<std::string> events;
    // Each call installs fresh handlers on the walker, so a walker reused by later Walk calls
    // records into that call's own vector.
    walker.OnProcessDir = [&](const std::string& dir) { events.push_back("D " + dir); };
    walker.OnFoundFile = [&](const std::string& path, const DirEntry&) {
        events.push_back("F " + path);
    };
    walker.Run(mask, start);
    return events;
}

// A medium whose attributes come from the medium itself, as on vfat.
void BuildFatDisk(FakeFileSystem& fs) {
    fs.AddDir("/disk");
    fs.AddFile("/disk/README.TXT", 10, 0);
    fs.AddFile("/disk/IO.SYS", 40000, 0, kAttrSystem | kAttrHidden | kAttrReadOnly);
    fs.AddFile("/disk/HIDDEN.DAT", 5, 0, kAttrHidden | kAttrArchive);
    fs.AddFile("/disk/VOLUME", 0, 0, kAttrVolume);
    fs.AddFile("/disk/ro.txt", 1, 0, kAttrReadOnly);
    fs.AddDir("/disk/Docs");
    fs.AddFile("/disk/Docs/a.doc", 1, 0);
    fs.AddDir("/disk/Docs/Sub", kAttrDirectory | kAttrReadOnly);
    fs.AddFile("/disk/Docs/Sub/deep.txt", 1, 0);
    fs.AddDir("/disk/SYSDIR", kAttrDirectory | kAttrSystem);
    fs.AddFile("/disk/SYSDIR/x.txt", 1, 0);
    fs.AddDir("/disk/HIDEDIR", kAttrDirectory | kAttrHidden);
    fs.AddFile("/disk/HIDEDIR/x.txt", 1, 0);
    fs.AddDir("/disk/ARCHDIR", kAttrDirectory | kAttrArchive);
    fs.AddFile("/disk/ARCHDIR/x.txt", 1, 0);
    fs.AddDir("/disk/Locked");
    fs.AddFile("/disk/Locked/secret.txt", 1, 0);
    // Locked still exists as a directory entry, but its contents can't be listed; the expected
    // events show it reported with nothing under it.
    fs.SetUnreadable("/disk/Locked");
    fs.AddDir("/disk/zLast");
}

TEST(WalkerTest, OrderAndFilteringOnAFatMedium) {
    FakeFileSystem fs;
    BuildFatDisk(fs);
    TFileIterator walker(fs);
    // IO.SYS, HIDDEN.DAT and VOLUME are absent, and so are the SYSDIR, HIDEDIR and ARCHDIR
    // subtrees. Files with the system, hidden or volume attribute are dropped, and so are
    // directories with system, hidden or archive. Read-only files and directories are kept.
    const std::vector<std::string> expected = {
        "D /disk/",
        "F /disk/README.TXT",
        "F /disk/ro.txt",
        "D /disk/Docs/",
        "F /disk/Docs/a.doc",
        "D /disk/Docs/Sub/",  // read-only directories are entered
        "F /disk/Docs/Sub/deep.txt",
        "D /disk/Locked/",  // reported, nothing inside
        "D /disk/zLast/",
    };
    EXPECT_EQ(Walk(walker, "*.*", "/disk"), expected);
    // After the run, CurDir is the last directory entered, with its trailing slash.
    EXPECT_EQ(walker.CurDir(), "/disk/zLast/");
    // The same instance walks again to the same events, and holds nothing open afterwards.
    EXPECT_EQ(Walk(walker, "*.*", "/disk/"), expected);
    EXPECT_EQ(fs.open_handles(), 0);
}

TEST(WalkerTest, MaskSelectsFilesNotDirectories) {
    FakeFileSystem fs;
    fs.AddFile("/icons/A.ICO", 1, 0);
    fs.AddFile("/icons/b.ico", 1, 0);
    fs.AddFile("/icons/c.exe", 1, 0);
    fs.AddDir("/icons/dir.ico");
    fs.AddFile("/icons/dir.ico/d.Ico", 1, 0);
    TFileIterator walker(fs);
    // The mask matches A.ICO and d.Ico, so letter case is ignored, and c.exe is left out. The
    // directory dir.ico is entered because the mask only filters files.
    EXPECT_EQ(Walk(walker, "*.ico", "/icons"),
              (std::vector<std::string>{"D /icons/", "F /icons/A.ICO", "F /icons/b.ico",
                                        "D /icons/dir.ico/", "F /icons/dir.ico/d.Ico"}));
}

TEST(WalkerTest, StartThatCannotBeOpenedReportsNothing) {
    FakeFileSystem fs;
    fs.AddFile("/file", 1, 0);
    TFileIterator walker(fs);
    // A start that is missing, a plain file or empty gives no events at all, not even the start's
    // own "D" line.
    EXPECT_TRUE(Walk(walker, "*.*", "/missing").empty());
    EXPECT_TRUE(Walk(walker, "*.*", "/file").empty());
    EXPECT_TRUE(Walk(walker, "*.*", "").empty());
}

TEST(WalkerTest, FileAndDirListsCollectWhatWasReported) {
    FakeFileSystem fs;
    fs.AddFile("/r/x.txt", 1, 0);
    fs.AddFile("/r/s/y.txt", 1, 0);
    TFileIterator walker(fs);
    // Both lists are switched on before Run, and they collect the same paths the handlers receive,
    // in walk order.
    walker.SetUseFileList(true);
    walker.SetUseDirList(true);
    walker.Run("*.*", "/r");
    EXPECT_EQ(walker.FileList(), (std::vector<std::string>{"/r/x.txt", "/r/s/y.txt"}));
    EXPECT_EQ(walker.DirList(), (std::vector<std::string>{"/r/", "/r/s/"}));
    // Switching the file list off empties it at once, while the directory list keeps its two
    // entries.
    walker.SetUseFileList(false);
    EXPECT_TRUE(walker.FileList().empty());
    EXPECT_EQ(walker.DirList().size(), 2u);
}

TEST(WalkerTest, DeepTreeNeedsNoStackSlotsAndFewHandles) {
    // Side directories are added at i = 0, 100, …, 4900, which makes 50 of them. So the expected
    // count is 1 (/d) + 5000 (the n chain) + 50 = 5051 directories, and 5000 files.
    constexpr int kDepth = 5000;
    FakeFileSystem fs;
    std::string path = "/d";
    for (int i = 0; i < kDepth; ++i) {
        path += "/n";
        fs.AddFile(path + "/f" + std::to_string(i), 1, 0);
        if (i % 100 == 0) fs.AddDir(path + "/side");  // siblings force reopening on the way up
    }
    TFileIterator walker(fs);
    int dirs = 0, files = 0;
    walker.OnProcessDir = [&](const std::string&) { ++dirs; };
    walker.OnFoundFile = [&](const std::string&, const DirEntry&) { ++files; };
    walker.Run("*.*", "/d");
    EXPECT_EQ(dirs, 1 + kDepth + kDepth / 100);
    EXPECT_EQ(files, kDepth);
    // The handle count stays within a fixed bound however deep the tree goes. The walker must
    // therefore close ancestors on the way down and reopen them to reach siblings like "side".
    EXPECT_LE(fs.max_open_handles(), int(TRunDirs::kMaxOpenHandles) + 2);
    EXPECT_EQ(fs.open_handles(), 0);
}

TEST(WalkerTest, HandlerErrorEndsTheWalkAndClosesHandles) {
    FakeFileSystem fs;
    fs.AddFile("/r/a/b/c/x.txt", 1, 0);
    fs.AddFile("/r/z/y.txt", 1, 0);
    TFileIterator walker(fs);
    std::vector<std::string> seen;
    walker.OnFoundFile = [&](const std::string& path, const DirEntry&) {
        seen.push_back(path);
        throw std::runtime_error("stop");
    };
    EXPECT_THROW(walker.Run("*.*", "/r"), std::runtime_error);
    // The first file reached is three levels down. The exception leaves Run at once, so no later
    // file is seen, and every handle held at that point is closed on the way out.
    EXPECT_EQ(seen, std::vector<std::string>{"/r/a/b/c/x.txt"});
    EXPECT_EQ(fs.open_handles(), 0);
}

// ---- the walk on a thread of its own

// A tree with more events than the walk may hold back, so that it has to wait for the taker.
void BuildWideTree(FakeFileSystem& fs) {
    // 40 directories of 200 files make 8000 events, and each file's size equals the number in its
    // name, so a handler can check the entry data it receives.
    for (int d = 0; d < 40; ++d) {
        const std::string dir = "/w/dir" + std::to_string(d);
        fs.AddDir(dir);
        for (int f = 0; f < 200; ++f) fs.AddFile(dir + "/f" + std::to_string(f), f, 0);
    }
}

TEST(WalkAheadTest, DeliversTheSameEventsInOrderOnTheCallingThread) {
    FakeFileSystem fs;
    BuildWideTree(fs);
    TFileIterator direct(fs);
    const std::vector<std::string> expected = Walk(direct, "*.*", "/w");

    TFileIterator walker(fs);
    std::vector<std::string> events;
    const auto caller = std::this_thread::get_id();
    bool elsewhere = false;
    walker.OnProcessDir = [&](const std::string& dir) {
        // Any handler call made off the calling thread sets this flag, so the test fails if an
        // event is delivered from the walk's own thread.
        elsewhere |= std::this_thread::get_id() != caller;
        events.push_back("D " + dir);
    };
    walker.OnFoundFile = [&](const std::string& path, const DirEntry& entry) {
        elsewhere |= std::this_thread::get_id() != caller;
        events.push_back("F " + path);
        // For "/w/dir12/f37", rfind('f') finds the file name's 'f', giving "37", the size it was
        // created with.
        EXPECT_EQ(entry.size, std::stoll(path.substr(path.rfind('f') + 1)));
    };
    RunWalkAhead(walker, "*.*", "/w");
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(walker.CurDir(), direct.CurDir());
    // The handlers are the walker's own again.
    events.clear();
    // Handlers set before RunWalkAhead are back in place. dir0 gives one "D" and 200 "F" events,
    // 201 in all.
    walker.Run("*.*", "/w/dir0");
    EXPECT_EQ(events.size(), 201u);
}

TEST(WalkAheadTest, HandlerErrorStopsTheWalkAndReachesTheCaller) {
    // With fail_at 1 the walk is still producing ahead when the taker throws; with 5000 most
    // events have been delivered. In both cases the count shows no handler call after the throw.
    for (int fail_at : {1, 5000}) {  // while the walk waits for room, and near its end
        FakeFileSystem fs;
        BuildWideTree(fs);
        TFileIterator walker(fs);
        int files = 0;
        walker.OnFoundFile = [&](const std::string&, const DirEntry&) {
            if (++files == fail_at) throw std::runtime_error("store full");
        };
        EXPECT_THROW(RunWalkAhead(walker, "*.*", "/w"), std::runtime_error);
        EXPECT_EQ(files, fail_at);
        EXPECT_EQ(fs.open_handles(), 0);
    }
}

// ---- real trees

TEST(RealTreeWalkTest, MixedCaseHiddenNamesLinksAndMasks) {
    TempTree tree;
    tree.File("Readme.TXT");
    tree.File(".hidden");
    tree.File("b.Ico");
    tree.File("Apps/Tool.EXE");
    tree.File("Apps/tool.ico");
    tree.File(".config/inside.ico");
    tree.Dir("apps2");
    tree.File("apps2/Z.ICO");
    std::filesystem::create_directory_symlink(".", tree.Path("Apps/loop"));
    std::filesystem::create_directory_symlink("/", tree.Path("toroot"));
    // root() ends in "/", so r + "Apps/" forms the expected paths directly.
    const std::string r = tree.root();
    TFileIterator walker;
    // ".hidden" and ".config" are absent, so dot-names are skipped. The links toroot and Apps/loop
    // appear as files and are not followed. Names are ordered without regard to case: b.Ico before
    // Readme.TXT, and Apps before apps2.
    EXPECT_EQ(Walk(walker, "*.*", r),
              (std::vector<std::string>{
                  "D " + r, "F " + r + "b.Ico", "F " + r + "Readme.TXT", "F " + r + "toroot",
                  "D " + r + "Apps/", "F " + r + "Apps/loop", "F " + r + "Apps/Tool.EXE",
                  "F " + r + "Apps/tool.ico", "D " + r + "apps2/", "F " + r + "apps2/Z.ICO"}));
    // Tool.EXE drops out, while the three icon files match whatever their case.
    EXPECT_EQ(Walk(walker, "*.ICO", r),
              (std::vector<std::string>{"D " + r, "F " + r + "b.Ico", "D " + r + "Apps/",
                                        "F " + r + "Apps/tool.ico", "D " + r + "apps2/",
                                        "F " + r + "apps2/Z.ICO"}));
}

TEST(RealTreeWalkTest, TwoThousandLevels) {
    constexpr int kDepth = 2000;
    TempTree tree;
    // One-letter names keep the deepest path just under PATH_MAX, so the tree can be removed
    // by path afterwards; the walker itself never opens a long path.
    int fd = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < kDepth; ++i) {
        // Each level is made relative to the previous directory's descriptor, so building the tree
        // never passes a long path to the system.
        ASSERT_EQ(mkdirat(fd, "a", 0755), 0);
        const int next = openat(fd, "a", O_RDONLY | O_DIRECTORY);
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        close(file);
    }
    close(fd);
    TFileIterator walker;
    int dirs = 0, files = 0;
    size_t longest = 0;
    walker.OnProcessDir = [&](const std::string& dir) {
        ++dirs;
        longest = std::max(longest, dir.size());
    };
    walker.OnFoundFile = [&](const std::string&, const DirEntry&) { ++files; };
    walker.Run("*.*", tree.root());
    EXPECT_EQ(dirs, kDepth + 1);
    EXPECT_EQ(files, kDepth);
    // Each level adds "a/", two characters, so the deepest reported directory is the root plus 2 ×
    // 2000 = 4000 characters.
    EXPECT_EQ(longest, tree.root().size() + 2 * kDepth);
}

// The directory stays unreadable for an unprivileged user (root reads it anyway), so the walk
// runs as nobody through setpriv.
TEST(RealTreeWalkTest, UnreadableDirectoryIsReportedEmptyAndTheWalkGoesOn) {
    TempTree tree;
    tree.File("a.txt");
    tree.File("Locked/secret.txt");
    tree.File("Locked/Inner/x.txt");
    tree.File("Open/b.txt");
    // The tree root is opened to others so the user nobody can reach it.
    chmod(tree.Path("").c_str(), 0755);
    // Mode 0 makes Locked unreadable, but only for a non-root user.
    chmod(tree.Path("Locked").c_str(), 0);
    const std::string r = tree.root();
    std::string command = std::string(ZENOLT_WALK_PRINT) + " '*.*' " + r;
    // When running as root the permission has no effect, so the helper is run as uid/gid 65534
    // through setpriv.
    if (geteuid() == 0) {
        // The helper must be reachable by nobody: copy it into the tree.
        std::filesystem::copy_file(ZENOLT_WALK_PRINT, tree.Path("walk_print"));
        chmod(tree.Path("walk_print").c_str(), 0755);
        command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + tree.Path("walk_print") +
                  " '*.*' " + r;
    }
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // A nonzero exit status fails the test and shows whatever the helper printed.
    ASSERT_EQ(pclose(pipe), 0) << output;
    std::string expected = "D " + r + "\nF " + r + "a.txt\n";
    // Under root, the copied helper sits in the tree root and is listed with the other files,
    // before the subdirectories.
    if (geteuid() == 0) expected += "F " + r + "walk_print\n";
    // Locked is reported with nothing inside it, and the walk goes on to Open.
    expected += "D " + r + "Locked/\nD " + r + "Open/\nF " + r + "Open/b.txt\n";
    EXPECT_EQ(output, expected);
}

}  // namespace
}  // namespace zenolt
