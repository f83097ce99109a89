// The file layer's contract, run on the POSIX Env (in a temporary directory) and on the in-memory
// Env alike, and the fault-injecting wrapper's choice of the operation that fails.

#include "platform/Env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/FaultInjectionEnv.h"
#include "platform/MemEnv.h"

namespace zenolt {
namespace {

using Mode = Env::OpenMode;

// Sizes the buffer from Size, then trims it to the byte count Read reports, so a short read
// returns only the bytes read. A failure is recorded as a test failure and gives a short or empty
// string.
std::string ReadAll(RandomRWFile& file) {
    uint64_t size = 0;
    EXPECT_TRUE(file.Size(&size).ok());
    std::string out(size_t(size), '\0');
    size_t got = 0;
    EXPECT_TRUE(file.Read(0, out.size(), out.data(), &got).ok());
    out.resize(got);
    return out;
}

// A directory to work in: a fresh temporary one for the POSIX Env, "/d" for the in-memory one.
class EnvContractTest : public ::testing::TestWithParam<const char*> {
protected:
    // The POSIX run makes a fresh directory with mkdtemp, whose template must end in six X
    // characters. It records that directory in owned_dir_ so TearDown removes it. The in-memory
    // run needs no cleanup, since mem_ dies with the fixture.
    void SetUp() override {
        if (std::string(GetParam()) == "posix") {
            env_ = &Env::Default();
            std::string tmpl =
                (std::filesystem::temp_directory_path() / "zenolt-env-XXXXXX").string();
            ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
            dir_ = tmpl;
            owned_dir_ = dir_;
        } else {
            env_ = &mem_;
            dir_ = "/d";
            ASSERT_TRUE(mem_.CreateDir(dir_).ok());
        }
    }
    void TearDown() override {
        std::error_code ec;
        // Errors from remove_all go into ec and are ignored, so a failed cleanup does not fail the
        // test.
        if (!owned_dir_.empty()) std::filesystem::remove_all(owned_dir_, ec);
    }
    std::string P(const std::string& name) const { return dir_ + "/" + name; }
    // If the open fails, the test is marked failed and a null pointer comes back.
    std::unique_ptr<RandomRWFile> Open(const std::string& name, Mode mode) {
        std::unique_ptr<RandomRWFile> f;
        Status s = env_->NewRandomRWFile(P(name), mode, &f);
        EXPECT_TRUE(s.ok()) << s.message();
        return f;
    }

    // Exists in every fixture, but env_ points at it only for the "memory" parameter.
    MemEnv mem_;
    Env* env_ = nullptr;
    std::string dir_;
    std::string owned_dir_;
};

// A failing open yields kIoError with the errno in code(). Its message is the prefix, the path, ":
// " and then strerror of that errno.
TEST_P(EnvContractTest, OpenModesAndTheirErrors) {
    struct Case {
        const char* what;
        bool exists;
        Mode mode;
        int code;  // 0: opens
        const char* prefix;
    };
    const Case cases[] = {
        {"read a missing file", false, Mode::kRead, ENOENT, "cannot open "},
        {"write a missing file", false, Mode::kReadWrite, ENOENT, "cannot open "},
        {"create over an existing file", true, Mode::kCreateNew, EEXIST, "cannot create "},
        {"create a new file", false, Mode::kCreateNew, 0, ""},
        {"truncate an existing file", true, Mode::kCreateOrTruncate, 0, ""},
        {"open or create a missing file", false, Mode::kReadWriteOrCreate, 0, ""},
        {"open or create an existing file", true, Mode::kReadWriteOrCreate, 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own name, f0, f1 and so on, so a file created for one case never
        // affects another.
        std::string path = P("f" + std::to_string(n++));
        if (c.exists) {
            std::unique_ptr<RandomRWFile> f;
            ASSERT_TRUE(env_->NewRandomRWFile(path, Mode::kCreateNew, &f).ok());
            ASSERT_TRUE(f->Write(0, "old").ok());
        }
        std::unique_ptr<RandomRWFile> f;
        Status s = env_->NewRandomRWFile(path, c.mode, &f);
        if (c.code != 0) {
            EXPECT_EQ(s.kind(), Status::Kind::kIoError);
            EXPECT_EQ(s.code(), c.code);
            EXPECT_EQ(s.message(), c.prefix + path + ": " + std::strerror(c.code));
            continue;
        }
        ASSERT_TRUE(s.ok()) << s.message();
        EXPECT_EQ(f->path(), path);
        EXPECT_TRUE(f->writable());
        EXPECT_TRUE(f->regular());
        // Only kReadWriteOrCreate keeps the earlier "old" contents; kCreateOrTruncate empties the
        // file, and new files start empty.
        EXPECT_EQ(ReadAll(*f), c.exists && c.mode == Mode::kReadWriteOrCreate ? "old" : "");
        EXPECT_TRUE(env_->FileExists(path));
    }
    std::unique_ptr<RandomRWFile> f;
    // Opening inside a directory that does not exist fails with ENOENT, even in a create mode.
    EXPECT_EQ(env_->NewRandomRWFile(P("none/x"), Mode::kCreateNew, &f).code(), ENOENT);
}

TEST_P(EnvContractTest, ReadsAndWritesAtOffsets) {
    auto f = Open("t", Mode::kCreateNew);
    ASSERT_TRUE(f->Write(0, "0123456789").ok());
    ASSERT_TRUE(f->Write(4, "ab").ok());
    ASSERT_TRUE(f->Write(12, "end").ok());  // past the end: the gap reads as zeros
    // Ten bytes are written, then "ab" overwrites offsets 4–5. Offsets 10–11 are the zero gap and
    // "end" fills 12–14, making 15 bytes in all.
    EXPECT_EQ(ReadAll(*f), std::string("0123ab6789\0\0end", 15));
    char buf[8];
    size_t got = 99;
    ASSERT_TRUE(f->Read(13, sizeof buf, buf, &got).ok());  // short only at the end
    EXPECT_EQ(std::string(buf, got), "nd");
    // Reading at an offset past the end succeeds with zero bytes instead of failing.
    ASSERT_TRUE(f->Read(100, sizeof buf, buf, &got).ok());
    EXPECT_EQ(got, 0u);
    ASSERT_TRUE(f->Truncate(6).ok());
    EXPECT_EQ(ReadAll(*f), "0123ab");
    ASSERT_TRUE(f->Sync().ok());
    f->StartWriteback(0, 6);
    f.reset();

    auto r = Open("t", Mode::kRead);
    EXPECT_FALSE(r->writable());
    EXPECT_EQ(ReadAll(*r), "0123ab");
    // A kRead file reports writable() false; writing to it fails with an I/O error naming the path
    // and leaves the contents unchanged.
    Status s = r->Write(0, "x");
    EXPECT_EQ(s.kind(), Status::Kind::kIoError);
    EXPECT_NE(s.message().find(P("t")), std::string::npos);
    EXPECT_EQ(ReadAll(*r), "0123ab");
}

TEST_P(EnvContractTest, NamesRenameRemoveAndList) {
    ASSERT_TRUE(Open("a", Mode::kCreateNew)->Write(0, "new").ok());
    ASSERT_TRUE(Open("b", Mode::kCreateNew)->Write(0, "old").ok());
    // Opened before the rename so the test can see that replacing "b" leaves this open handle
    // reading the old bytes.
    auto held = Open("b", Mode::kRead);
    ASSERT_TRUE(env_->RenameFile(P("a"), P("b")).ok());  // replaces b
    EXPECT_FALSE(env_->FileExists(P("a")));
    EXPECT_EQ(ReadAll(*Open("b", Mode::kRead)), "new");
    EXPECT_EQ(ReadAll(*held), "old");  // a file opened before keeps what it had
    Status s = env_->RenameFile(P("a"), P("c"));
    EXPECT_EQ(s.code(), ENOENT);
    EXPECT_EQ(s.message(), "cannot rename " + P("a") + " to " + P("c") + ": " + strerror(ENOENT));

    ASSERT_TRUE(env_->CreateDir(P("sub")).ok());
    // CreateDir on a directory that already exists succeeds.
    ASSERT_TRUE(env_->CreateDir(P("sub")).ok());  // already there
    std::unique_ptr<RandomRWFile> u;
    // NewUniqueFile appends "." and six more characters to the given name, so its path is 1 + 6 =
    // 7 characters longer than P("b").
    ASSERT_TRUE(env_->NewUniqueFile(P("b"), &u).ok());
    EXPECT_EQ(u->path().rfind(P("b") + ".", 0), 0u);
    EXPECT_EQ(u->path().size(), P("b").size() + 7);
    std::vector<std::string> names;
    ASSERT_TRUE(env_->GetChildren(dir_, &names).ok());
    std::sort(names.begin(), names.end());
    // GetChildren returns bare names, not paths, and includes subdirectories. Sorting makes the
    // check independent of the order each Env lists in.
    EXPECT_EQ(names, (std::vector<std::string>{"b", u->path().substr(dir_.size() + 1), "sub"}));

    ASSERT_TRUE(env_->RemoveFile(u->path()).ok());
    EXPECT_FALSE(env_->FileExists(u->path()));
    // A second removal of the same file fails with ENOENT.
    EXPECT_EQ(env_->RemoveFile(u->path()).code(), ENOENT);
    EXPECT_TRUE(env_->SyncDir(dir_).ok());
    EXPECT_EQ(env_->SyncDir(P("none")).code(), ENOENT);
    EXPECT_EQ(env_->GetChildren(P("none"), &names).code(), ENOENT);
}

// Two shared locks coexist, and an exclusive request waiting 50 ms gets kBusy. Once both shared
// locks are dropped by reset, the exclusive lock is granted and in turn blocks a shared one.
TEST_P(EnvContractTest, LocksConflictAsSharedAndExclusive) {
    using L = Env::LockMode;
    const std::chrono::milliseconds none{0};
    std::string path = P("lock");
    std::unique_ptr<FileLock> a, b, c;
    ASSERT_TRUE(env_->LockFile(path, L::kShared, none, &a).ok());
    ASSERT_TRUE(env_->LockFile(path, L::kShared, none, &b).ok());
    EXPECT_EQ(env_->LockFile(path, L::kExclusive, std::chrono::milliseconds(50), &c).kind(),
              Status::Kind::kBusy);
    a.reset();
    b.reset();
    ASSERT_TRUE(env_->LockFile(path, L::kExclusive, none, &c).ok());
    EXPECT_EQ(env_->LockFile(path, L::kShared, none, &a).kind(), Status::Kind::kBusy);
    c.reset();
    EXPECT_TRUE(env_->LockFile(path, L::kShared, none, &a).ok());
    // Locking a path in a missing directory fails with ENOENT instead of creating the directory.
    EXPECT_EQ(env_->LockFile(P("none/lock"), L::kShared, none, &b).code(), ENOENT);
}

// The lambda names each instance after its parameter, so the test names end in "posix" or
// "memory".
INSTANTIATE_TEST_SUITE_P(Env, EnvContractTest, ::testing::Values("posix", "memory"),
                         [](const auto& info) { return std::string(info.param); });

// ---- the fault-injecting wrapper

// A fixed run of operations; returns the status of each, named.
std::vector<std::pair<std::string, Status>> Script(Env& env) {
    // Works in "/d", which the caller must create first. The statuses are collected without being
    // checked, so the caller sees which named steps failed.
    std::vector<std::pair<std::string, Status>> out;
    std::unique_ptr<RandomRWFile> a, b;
    out.push_back({"create a", env.NewRandomRWFile("/d/a", Mode::kCreateNew, &a)});
    out.push_back({"create b", env.NewRandomRWFile("/d/b", Mode::kCreateNew, &b)});
    // A file that failed to open leaves its pointer null, so its later steps are reported as
    // failing without being run.
    auto on = [](auto& f, auto op) { return f ? op() : Status::IoError("not open"); };
    out.push_back({"write a", on(a, [&] { return a->Write(0, "1"); })});
    out.push_back({"write b", on(b, [&] { return b->Write(0, "2"); })});
    out.push_back({"truncate a", on(a, [&] { return a->Truncate(0); })});
    out.push_back({"sync a", on(a, [&] { return a->Sync(); })});
    out.push_back({"sync dir", env.SyncDir("/d")});
    // Both files are closed before the renames. The second rename moves "b" onto the name "a",
    // which the first rename freed.
    a.reset();
    b.reset();
    out.push_back({"rename a", env.RenameFile("/d/a", "/d/c")});
    out.push_back({"rename b", env.RenameFile("/d/b", "/d/a")});
    return out;
}

// Each case gives the kind of operation, which occurrence of it fails counting from 1, the errno,
// a path filter and whether later matching operations fail too. Sticky kWrite at 2 fails "write b"
// and then "truncate a", so truncation counts as a write. With "/d/b" as the filter, the first
// write to /d/b fails. kWrite at 9 is never reached, so nothing fails and fired() stays false.
TEST(FaultInjectionEnvTest, FailsTheChosenOperationWithTheChosenError) {
    using Op = FaultInjectionEnv::Op;
    struct Case {
        Op op;
        int n;
        int err;
        const char* path_part;
        bool sticky;
        std::vector<std::string> failing;
        const char* message;  // of the first failure
    };
    const Case cases[] = {
        {Op::kWrite, 1, ENOSPC, "", false, {"write a"}, "cannot write /d/a"},
        {Op::kWrite, 2, EIO, "", false, {"write b"}, "cannot write /d/b"},
        {Op::kWrite, 2, EIO, "", true, {"write b", "truncate a"}, "cannot write /d/b"},
        {Op::kWrite, 1, EIO, "/d/b", false, {"write b"}, "cannot write /d/b"},
        {Op::kWrite, 9, EIO, "", false, {}, ""},
        {Op::kSync, 1, EIO, "", true, {"sync a", "sync dir"}, "cannot sync /d/a"},
        {Op::kSync, 2, EIO, "", false, {"sync dir"}, "cannot sync /d"},
        {Op::kRename, 1, EACCES, "", false, {"rename a"}, "cannot rename /d/a to /d/c"},
        {Op::kRename, 2, EACCES, "", false, {"rename b"}, "cannot rename /d/b to /d/a"},
        // A file that could not be created makes its later operations fail too.
        {Op::kCreate,
         2,
         ENOSPC,
         "",
         false,
         {"create b", "write b", "rename b"},
         "cannot create /d/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh MemEnv and wrapper per case, so counts and files never carry over between cases.
        MemEnv mem;
        ASSERT_TRUE(mem.CreateDir("/d").ok());
        FaultInjectionEnv env(mem);
        env.FailAt(c.op, c.n, c.err, c.path_part, c.sticky);
        std::vector<std::string> failing;
        std::string first;
        for (const auto& [name, status] : Script(env)) {
            if (status.ok()) continue;
            failing.push_back(name);
            if (first.empty()) {
                first = status.message();
                // Only the first failure's code and message are compared, since later failures may
                // come from a file that never opened rather than from the injection itself.
                EXPECT_EQ(status.code(), c.err);
            }
        }
        EXPECT_EQ(failing, c.failing);
        EXPECT_EQ(env.fired(), !c.failing.empty());
        if (!c.failing.empty()) {
            EXPECT_EQ(first, std::string(c.message) + ": " + strerror(c.err));
        }
    }
}

// An injected write failure leaves the file as it was, and the wrapper's count is checked through
// seen().
TEST(FaultInjectionEnvTest, AFailedWriteChangesNothing) {
    MemEnv mem;
    ASSERT_TRUE(mem.CreateDir("/d").ok());
    FaultInjectionEnv env(mem);
    std::unique_ptr<RandomRWFile> f;
    ASSERT_TRUE(env.NewRandomRWFile("/d/f", Mode::kCreateNew, &f).ok());
    ASSERT_TRUE(f->Write(0, "kept").ok());
    env.FailAt(FaultInjectionEnv::Op::kWrite, 1, ENOSPC);
    EXPECT_FALSE(f->Write(2, "lost").ok());
    EXPECT_TRUE(f->Write(2, "pt").ok());  // not sticky: the next one passes
    // Writing "pt" at offset 2 of "kept" gives "kept" again, so this check shows the failed "lost"
    // write left no trace.
    EXPECT_EQ(mem.Contents("/d/f"), "kept");
    EXPECT_EQ(env.seen(), 2);
}

}  // namespace
}  // namespace zenolt
