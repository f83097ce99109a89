// The overlay keeps every change in memory and leaves its base as it was: the same random run
// of writes, truncations, renames and removals on the overlay (over a base holding a few files)
// and on a plain in-memory Env reads back the same, and the base is unchanged afterwards.

#include "store/OverlayEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/MemEnv.h"

namespace zenolt {
namespace {

// Returns the whole file, or "(none)" when it cannot be opened for reading, so a missing file
// compares equal across environments.
std::string Contents(Env& env, const std::string& path) {
    std::unique_ptr<RandomRWFile> file;
    if (!env.NewRandomRWFile(path, Env::OpenMode::kRead, &file).ok()) return "(none)";
    uint64_t size = 0;
    EXPECT_TRUE(file->Size(&size).ok());
    // The buffer is sized from Size, then cut to the count Read reports.
    std::string bytes(size, '\0');
    size_t got = 0;
    EXPECT_TRUE(file->Read(0, bytes.size(), bytes.data(), &got).ok());
    bytes.resize(got);
    return bytes;
}

// Sorted, so listings compare regardless of the order an environment returns them in.
std::vector<std::string> Children(Env& env) {
    std::vector<std::string> names;
    EXPECT_TRUE(env.GetChildren("/d", &names).ok());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(OverlayEnvTest, BehavesAsAFileSystemOfItsOwnAndLeavesTheBaseAlone) {
    // Only the first three exist in the base; /d/new appears only through a write or a rename.
    const char* names[] = {"/d/a", "/d/b", "/d/c", "/d/new"};
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        MemEnv base, model;
        for (MemEnv* env : {&base, &model}) {
            ASSERT_TRUE(env->CreateDir("/d").ok());
            for (int i = 0; i < 3; ++i) {
                std::unique_ptr<RandomRWFile> f;
                ASSERT_TRUE(env->NewRandomRWFile(names[i], Env::OpenMode::kCreateNew, &f).ok());
                // Sizes on both sides of the overlay's 64 KiB blocks.
                const size_t size = size_t(i) * 70000 + 5;
                std::string bytes(size, '\0');
                // Shifting by i gives each file its own repeating pattern; the sizes come to 5,
                // 70005 and 140005 bytes.
                for (size_t k = 0; k < size; ++k) bytes[k] = char('a' + (k * 7 + i) % 26);
                ASSERT_TRUE(f->Write(0, bytes).ok());
            }
        }
        const std::string before =
            Contents(base, "/d/a") + Contents(base, "/d/b") + Contents(base, "/d/c");
        // base and model start identical. Only the overlay sits over base, while model takes the
        // same operations directly.
        OverlayEnv overlay(base);
        for (int step = 0; step < 60; ++step) {
            const std::string path = names[rng() % 4];
            const std::string other = names[rng() % 4];
            // Offsets up to 199999 reach past every initial size, so writes can extend files
            // beyond their end.
            const uint64_t offset = rng() % 200000;
            const std::string bytes(1 + rng() % 100000, char('A' + rng() % 26));
            // Chooses 5 in 10 writes, 2 truncations to half the offset, 1 rename and 2 removals.
            // An operation may fail, as long as both environments end up alike.
            const int what = int(rng() % 10);
            for (Env* env : {static_cast<Env*>(&overlay), static_cast<Env*>(&model)}) {
                std::unique_ptr<RandomRWFile> f;
                if (what < 5) {
                    if (env->NewRandomRWFile(path, Env::OpenMode::kReadWriteOrCreate, &f).ok()) {
                        EXPECT_TRUE(f->Write(offset, bytes).ok());
                    }
                } else if (what < 7) {
                    if (env->NewRandomRWFile(path, Env::OpenMode::kReadWrite, &f).ok()) {
                        EXPECT_TRUE(f->Truncate(offset / 2).ok());
                    }
                } else if (what < 8) {
                    (void)env->RenameFile(path, other);
                } else {
                    (void)env->RemoveFile(path);
                }
            }
            for (const char* name : names) {
                ASSERT_EQ(Contents(overlay, name), Contents(model, name)) << name;
                EXPECT_EQ(overlay.FileExists(name), model.FileExists(name)) << name;
            }
            EXPECT_EQ(Children(overlay), Children(model));
        }
        // The base must still hold exactly the bytes written before the overlay existed.
        EXPECT_EQ(Contents(base, "/d/a") + Contents(base, "/d/b") + Contents(base, "/d/c"), before);
        EXPECT_FALSE(base.FileExists("/d/new"));
    }
}

}  // namespace
}  // namespace zenolt
