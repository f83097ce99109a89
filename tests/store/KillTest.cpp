// A child process keeps writing to a catalogue (appends, memo updates, disk deletions with their
// pack) and reports each step once it is stored; the parent kills it with SIGKILL at random
// moments. Every reopen must succeed, keep every reported step, never bring back a disk whose
// deletion finished, finish or leave whole an interrupted deletion (no file record without its
// disk), and leave indexes that agree with their tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "StoreTestUtil.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

// Sends one newline-terminated line to the parent and ignores the write result. A line cut short
// by the kill lacks its newline.
void Report(int fd, const std::string& line) {
    std::string l = line + "\n";
    (void)!::write(fd, l.data(), l.size());
}

// Runs in the forked child until it is killed. Each step is reported only after the call that
// stores it returns, so each reported line is a promise the reopened catalogue must keep. On an
// exception it reports an E line and exits with 3.
[[noreturn]] void ChildMain(const std::string& data, int fd, uint32_t seed, int run) {
    try {
        std::mt19937 rng(seed);
        TDataModule1 dm;
        dm.SetPathParameter(data);
        std::vector<std::string> disks;
        // Starts from the disks earlier runs left behind, so deletions can reach those as well.
        for (const DiskSummary& d : dm.ListDisks()) disks.push_back(d.diskname);
        for (int n = 0;; ++n) {
            // Names are unique across runs; for example, run 2's fourth disk is R2-3. This keeps
            // the parent's map from mixing up two disks.
            std::string disk = "R" + std::to_string(run) + "-" + std::to_string(n);
            CatalogueWriter catalogue = dm.Write();
            DiskRow row;
            row.diskname = disk;
            row.boxname = "Box";
            row.entrydate = row.updatedate = {2024, 1, 1};
            row.memo = "v0";
            row.disktype = 1;
            catalogue.AddDisk(row);
            // Each add is flushed before its report line goes out.
            catalogue.Flush(false);
            Report(fd, "N " + disk);
            int files = int(rng() % 40);
            for (int k = 0; k < files; ++k) {
                FileRecord r;
                r.diskname = disk;
                r.filename = "File" + std::to_string(k) + std::string(rng() % 60, 'x');
                r.treeposition = k + 1;
                catalogue.AddFile(r);
                catalogue.Flush(false);
                Report(fd, "A " + disk + " " + r.filename);
            }
            catalogue.Close();
            disks.push_back(disk);
            if (rng() % 2) {
                int v = 1 + int(rng() % 1000);
                std::string memo = "v" + std::to_string(v) + std::string(rng() % 300, 'm');
                // Reports only when the update returned true. The graphic is 630 copies of one
                // byte, the size the parent checks.
                if (dm.UpdateDiskDescription(disk, "c", "b", memo, std::string(630, char(v)))) {
                    Report(fd, "M " + disk + " " + std::to_string(v));
                }
            }
            // With more than three disks, half the rounds delete one. i ranges over all but the
            // last entry, so the disk just written is never the one deleted.
            if (disks.size() > 3 && rng() % 2) {
                size_t i = rng() % (disks.size() - 1);
                std::string old = disks[i];
                disks.erase(disks.begin() + long(i));
                // "d" is sent before DeleteDisk and "D" after it returns, so a kill between them
                // leaves a deletion that may or may not have completed.
                Report(fd, "d " + old);
                dm.DeleteDisk(old);
                Report(fd, "D " + old);
            }
        }
    } catch (const std::exception& e) {
        Report(fd, std::string("E ") + e.what());
    }
    _exit(3);
}

// What the parent learned about one disk from the reported lines. memo is the last reported memo
// number, or 0 when none was reported.
struct DiskState {
    std::set<std::string> files;
    int memo = 0;
    bool deleting = false, deleted = false;
};

TEST(KillTest, EveryReportedStepSurvivesSigkill) {
    testing_store::TempDir dir;
    std::string data = dir.path() + "/data/";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
    std::map<std::string, DiskState> disks;
    // Fixed seed for the parent; each child gets its own seed drawn from this generator.
    std::mt19937 rng(20261212);
    auto start = std::chrono::steady_clock::now();
    int kills = 0;
    // Stops after 60 kills or 50 seconds, whichever comes first.
    for (int run = 0;
         kills < 60 && std::chrono::steady_clock::now() - start < std::chrono::seconds(50); ++run) {
        int pipefd[2];
        ASSERT_EQ(::pipe(pipefd), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Child side: closes the read end and never returns, because ChildMain ends in _exit.
        if (child == 0) {
            ::close(pipefd[0]);
            ChildMain(data, pipefd[1], rng(), run);
        }
        ::close(pipefd[1]);
        // The kill comes 5 to 124 ms after the fork.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + rng() % 120));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::string out;
        char buf[4096];
        // Reads everything the child wrote, after it has been reaped.
        for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
        ::close(pipefd[0]);
        // A child that exited on its own, through the E path with exit 3, does not count as a
        // kill.
        if (WIFSIGNALED(status)) ++kills;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            // getline on a final piece with no newline sets eof, so that piece is skipped. A
            // complete last line is read without setting eof.
            if (lines.eof()) break;  // a torn last line was not reported
            ASSERT_NE(line[0], 'E') << line;
            std::istringstream f(line);
            std::string op, disk, arg;
            // For N, d and D lines, arg stays empty.
            f >> op >> disk >> arg;
            DiskState& d = disks[disk];
            if (op == "A") d.files.insert(arg);
            // A later M line for the same disk overwrites the earlier number.
            if (op == "M") d.memo = std::stoi(arg);
            if (op == "d") d.deleting = true;
            if (op == "D") d.deleted = true;
        }

        SCOPED_TRACE("run " + std::to_string(run));
        TDataModule1 dm;
        dm.SetPathParameter(data);
        try {
            CatalogueWriter catalogue = dm.Write();  // the writer repairs what the kill left
            catalogue.CheckIndexes();
            // Every file record belongs to a listed disk (a deletion is whole or not done).
            std::set<std::string> listed;
            for (const DiskRow& row : catalogue.Disks()) listed.insert(row.diskname);
            for (TableCursor f = catalogue.AllFiles(); !f.Eof(); f.Next()) {
                ASSERT_TRUE(listed.count(f.Text(FileColumn::kDiskName)))
                    << "orphan of " << f.Text(FileColumn::kDiskName);
            }
            for (const auto& [name, d] : disks) {
                const std::optional<DiskRow> row = catalogue.Disk(name);
                // A deletion reported as started but not as finished may have been completed by
                // the repair. If the disk is still listed, the checks below treat it as live.
                if (d.deleting && !d.deleted && !row) continue;  // finished by the reopen
                ASSERT_EQ(row.has_value(), !d.deleted) << name;
                if (row && d.memo) {
                    // The stored memo is "v" followed by a number, which is parsed after skipping
                    // the first character.
                    EXPECT_GE(std::stoi(row->memo.substr(1)), d.memo) << name;
                    EXPECT_EQ(row->graphic.size(), 630u);
                }
                std::set<std::string> stored;
                for (TableCursor f = catalogue.DiskFiles(name); !f.Eof(); f.Next()) {
                    stored.insert(f.Text(FileColumn::kFileName));
                }
                // A disk whose deletion finished keeps no file records; a live one must keep at
                // least every file reported for it.
                if (d.deleted) {
                    EXPECT_TRUE(stored.empty()) << name;
                } else {
                    for (const std::string& f : d.files) EXPECT_TRUE(stored.count(f)) << name << f;
                }
            }
            catalogue.Close();
        } catch (const ZenoltError& e) {
            FAIL() << "reopen failed: " << e.what();
        }
        if (HasFailure()) return;
    }
    // Requires most runs to end by SIGKILL rather than by the child's own exit or the time limit.
    EXPECT_GE(kills, 50);
}

}  // namespace
}  // namespace zenolt
