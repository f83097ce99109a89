// `zenolt catalog` (a new title, or an existing one with --yes) and `zenolt delete` killed with
// SIGKILL at random moments, on trees of 1 to 20,000 entries. After each kill the catalogue
// opens, its indexes agree with its tables, every file record belongs to a listed disk, a
// command that finished keeps its result, and a killed one leaves its disk whole, partly
// stored under its record (a scan), or gone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "app/CommandLine.h"
#include "platform/Clock.h"
#include "platform/Drives.h"
#include "store/Catalogue.h"
#include "tests/support/TempDir.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

// A tree of files spread over directories; returns its number of entries (directories
// included, the root too).
uint32_t MakeTree(const std::string& root, int files, int dirs) {
    fs::create_directories(root);
    for (int d = 0; d < dirs; ++d) fs::create_directories(root + "/d" + std::to_string(d));
    for (int i = 0; i < files; ++i) {
        const std::string dir = dirs == 0 ? root : root + "/d" + std::to_string(i % dirs);
        std::ofstream(dir + "/f" + std::to_string(i) + ".txt") << i;
    }
    return uint32_t(files + dirs + 1);
}

// What is known of a title: the entries of the disk it holds when its last command finished,
// and the trees a killed command may have left partly stored (0 when none).
struct TitleState {
    bool stored = false;
    uint32_t entries = 0;
    bool uncertain = false;   // a killed command: stored or not
    uint32_t most = 0;        // while uncertain: the most entries it may hold
    bool partial_ok = false;  // while uncertain: a killed scan may have stored only some
};

TEST(CommandLineKillTest, KilledCommandsLeaveAWholeCatalogue) {
    test_support::TempDir temp;
    const std::string home = temp.path();
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    const std::vector<std::string> trees = {home + "/one", home + "/some", home + "/many"};
    const std::vector<uint32_t> sizes = {MakeTree(trees[0], 1, 0), MakeTree(trees[1], 300, 10),
                                         MakeTree(trees[2], 20000, 100)};
    FakeDriveService drives;
    FakeClock clock{1700000000};
    CommandEnvironment env;
    env.drives = &drives;
    env.clock = &clock;
    std::istringstream in;
    env.in = &in;
    std::ostringstream out, err;
    ASSERT_EQ(RunCommandLine({"disks"}, out, err, env), kExitOk) << err.str();
    const std::string data = home + "/.local/share/Brennick/data/";

    std::map<std::string, TitleState> titles;
    std::mt19937 rng(20261213);
    int kills = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0;
         kills < 100 && std::chrono::steady_clock::now() - start < std::chrono::seconds(150);
         ++run) {
        // A new title, an existing one again with --yes, or a deletion.
        std::vector<std::string> args;
        std::string title;
        size_t tree = rng() % trees.size();
        const uint32_t op = titles.empty() ? 0 : rng() % 3;
        if (op == 0) {
            title = "D" + std::to_string(run);
        } else {
            auto it = titles.begin();
            std::advance(it, long(rng() % titles.size()));
            title = it->first;
        }
        if (op == 2) {
            args = {"delete", title};
        } else {
            args = {"catalog", trees[tree],        "--title", title,          "--files",
                    "all",     "--no-write-title", "--yes",   "--no-archives"};
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::ostringstream o, e;
            _exit(RunCommandLine(args, o, e, env));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % 150));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status);
        if (killed) ++kills;
        SCOPED_TRACE("run " + std::to_string(run) + ": " + args[0] + " " + title +
                     (killed ? " (killed)" : ""));
        if (!killed) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) << status;
        }

        TitleState& t = titles[title];
        if (!killed) {
            t = TitleState{};
            if (op != 2) t = TitleState{true, sizes[tree]};
        } else if (op == 2) {
            t.uncertain = true;
            t.most = std::max(t.most, t.entries);
        } else {
            t.uncertain = true;
            t.partial_ok = true;
            t.most = std::max({t.most, t.entries, sizes[tree]});
        }

        TDataModule1 dm;
        dm.SetPathParameter(data);
        try {
            CatalogueReader catalogue = dm.Read();
            catalogue.CheckIndexes();
            std::map<std::string, uint32_t> counts;
            for (const DiskRow& row : catalogue.Disks()) counts[row.diskname] = 0;
            for (TableCursor f = catalogue.AllFiles(); !f.Eof(); f.Next()) {
                if (f.Deleted()) continue;
                const std::string disk = f.Text(FileColumn::kDiskName);
                ASSERT_TRUE(counts.count(disk)) << "a file record of the unlisted disk " << disk;
                ++counts[disk];
            }
            catalogue.Close();
            for (auto it = titles.begin(); it != titles.end();) {
                TitleState& s = it->second;
                const bool present = counts.count(it->first) != 0;
                const uint32_t n = present ? counts[it->first] : 0;
                if (!s.uncertain) {
                    EXPECT_EQ(present, s.stored) << it->first;
                    EXPECT_EQ(n, s.entries) << it->first;
                } else if (!s.partial_ok) {
                    // A killed deletion: whole or gone.
                    EXPECT_TRUE(!present || n == s.entries) << it->first << " holds " << n;
                } else {
                    EXPECT_LE(n, s.most) << it->first;
                }
                // What the catalogue holds now is what the next command starts from.
                s = TitleState{present, n};
                if (!present) {
                    it = titles.erase(it);
                } else {
                    ++it;
                }
            }
        } catch (const ZenoltError& e) {
            FAIL() << "the catalogue did not open: " << e.what();
        }
        if (HasFailure()) return;
    }
    EXPECT_GE(kills, 100);

    // Another reader of the format reads every table.
    const std::string script =
        "import dbfread,sys\n"
        "for t in ('Boxes','Disks','Files'):\n"
        "    n=sum(1 for _ in dbfread.DBF(sys.argv[1]+t+'.dbf',encoding='utf-8',"
        "char_decode_errors='strict'))\n";
    EXPECT_EQ(std::system(("/usr/bin/python3 -c \"" + script + "\" " + data).c_str()), 0);
}

}  // namespace
}  // namespace zenolt
