// `zenolt catalog` (a new title, or an existing one with --yes) and `zenolt delete` killed with
// SIGKILL at random moments, on trees of 1 to 50,000 entries; in some runs the command kills
// itself at a random step of its pack (a copy's creation, write or sync, a rename, an index
// build), through its file layer, so the pack is reached however fast it is. After each kill the
// catalogue opens, its indexes agree with its tables, every file record belongs to a listed
// disk, a command that finished keeps its result, and a killed one leaves its disk whole, partly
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
#include "platform/Env.h"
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

// A file layer that kills its process at the nth step of a pack: an operation of one kind on a
// file whose name holds part (a table's copy ".pack", the swap marker ".swap", an index being
// built ".cdx."). Before dying it leaves a note at note_path, so the test can count the kills
// inside a pack.
class KillingEnv : public Env {
public:
    enum class Op { kCreate, kWrite, kSync, kRename };
    KillingEnv(Op op, std::string part, int n, std::string note_path)
        : op_(op), part_(std::move(part)), n_(n), note_(std::move(note_path)) {}

    void Step(Op op, const std::string& path) {
        if (op != op_ || path.find(part_) == std::string::npos || --n_ != 0) return;
        std::ofstream(note_) << path;
        ::kill(::getpid(), SIGKILL);
    }

    Status NewRandomRWFile(const std::string& path, OpenMode mode,
                           std::unique_ptr<RandomRWFile>* file) override {
        if (mode != OpenMode::kRead && mode != OpenMode::kReadWrite) Step(Op::kCreate, path);
        Status s = base_.NewRandomRWFile(path, mode, file);
        if (s.ok()) *file = std::make_unique<File>(this, std::move(*file));
        return s;
    }
    Status NewUniqueFile(const std::string& prefix, std::unique_ptr<RandomRWFile>* file) override {
        Step(Op::kCreate, prefix + ".");
        Status s = base_.NewUniqueFile(prefix, file);
        if (s.ok()) *file = std::make_unique<File>(this, std::move(*file));
        return s;
    }
    bool FileExists(const std::string& path) override { return base_.FileExists(path); }
    Status RemoveFile(const std::string& path) override { return base_.RemoveFile(path); }
    Status RenameFile(const std::string& from, const std::string& to) override {
        Step(Op::kRename, from);
        return base_.RenameFile(from, to);
    }
    Status CreateDir(const std::string& path) override { return base_.CreateDir(path); }
    Status GetChildren(const std::string& dir, std::vector<std::string>* names) override {
        return base_.GetChildren(dir, names);
    }
    Status SyncDir(const std::string& dir) override { return base_.SyncDir(dir); }
    Status LockFile(const std::string& path, LockMode mode, std::chrono::milliseconds wait,
                    std::unique_ptr<FileLock>* lock) override {
        return base_.LockFile(path, mode, wait, lock);
    }

private:
    class File : public RandomRWFile {
    public:
        File(KillingEnv* env, std::unique_ptr<RandomRWFile> base)
            : RandomRWFile(base->path(), base->writable(), base->regular()),
              env_(env),
              base_(std::move(base)) {}
        Status Read(uint64_t offset, size_t n, char* dst, size_t* got) override {
            return base_->Read(offset, n, dst, got);
        }
        Status Write(uint64_t offset, std::string_view bytes) override {
            env_->Step(Op::kWrite, path());
            return base_->Write(offset, bytes);
        }
        Status Size(uint64_t* size) override { return base_->Size(size); }
        Status Truncate(uint64_t size) override { return base_->Truncate(size); }
        Status Sync() override {
            env_->Step(Op::kSync, path());
            return base_->Sync();
        }
        void StartWriteback(uint64_t offset, uint64_t n) override {
            base_->StartWriteback(offset, n);
        }

    private:
        KillingEnv* env_;
        std::unique_ptr<RandomRWFile> base_;
    };

    Env& base_ = Env::Default();
    Op op_;
    std::string part_;
    int n_;
    std::string note_;
};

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
                                         MakeTree(trees[2], 49000, 900)};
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
    int kills = 0, pack_kills = 0;
    const std::string note = home + "/killed-in-pack";
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; (kills < 100 || pack_kills < 25) &&
                      std::chrono::steady_clock::now() - start < std::chrono::seconds(150);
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
        // A deletion (alone or before a scan) every other run kills itself inside its pack.
        const bool in_pack = (op == 2 || (op == 1 && titles.count(title))) && rng() % 2 == 0;
        const KillingEnv::Op step = KillingEnv::Op(rng() % 4);
        const char* const parts[] = {".pack", ".swap", ".cdx."};
        const std::string part = parts[rng() % 3];
        const int nth = 1 + int(rng() % (step == KillingEnv::Op::kWrite ? 12 : 3));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::ostringstream o, e;
            CommandEnvironment own = env;
            KillingEnv killing(step, part, nth, note);
            if (in_pack) own.files = &killing;
            _exit(RunCommandLine(args, o, e, own));
        }
        if (!in_pack) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1 + rng() % 150));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status);
        if (killed) ++kills;
        if (fs::exists(note)) {
            ++pack_kills;
            fs::remove(note);
        }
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
    EXPECT_GE(pack_kills, 25) << "kills inside a pack";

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
