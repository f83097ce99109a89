// The byte source the icon readers read programs through: exact reads at every position that
// matters (window edges, the end, offsets that would overflow), and which paths open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "IconFixtures.h"
#include "platform/ByteSource.h"
#include "platform/FileByteSource.h"

namespace zenolt {
namespace {

namespace fs = std::filesystem;

// Larger than two read windows, every byte telling its position.
std::string Pattern() {
    // 150 KiB plus 7 bytes spans more than two of the 64 KiB windows the cases assume, and the
    // extra 7 keep the end off a window edge.
    std::string bytes(150 * 1024 + 7, '\0');
    // The i / 251 term stops the pattern from repeating every 256 bytes. Byte 0 is 0 but byte 256
    // is (1792 + 1) & 0xFF = 1, so a read from a shifted offset returns wrong bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(ByteSourceTest, ReadExactGivesAllTheBytesOrFails) {
    const std::string bytes = Pattern();
    const uint64_t size = bytes.size();
    struct Case {
        const char* what;
        uint64_t offset;
        size_t n;
        bool ok;
    };
    // Reads that end exactly at the size succeed, even an empty one at offset size. An offset one
    // past it fails even for zero bytes. An offset or length whose sum with the other overflows
    // must fail rather than wrap to a small position.
    const Case cases[] = {
        {"nothing at the start", 0, 0, true},
        {"a header", 0, 64, true},
        {"across the first window's end", 64 * 1024 - 10, 20, true},
        {"a small read after a large one", 100, 8, true},
        {"larger than half a window", 1000, 40 * 1024, true},
        {"the whole file", 0, size_t(size), true},
        {"the last bytes", size - 4, 4, true},
        {"nothing at the end", size, 0, true},
        {"one byte too many", size - 4, 5, false},
        {"past the end", size + 1, 0, false},
        {"an offset that wraps", std::numeric_limits<uint64_t>::max(), 2, false},
        {"a length that wraps", 16, std::numeric_limits<size_t>::max(), false},
    };
    fixtures::TempDir dir;
    const std::string path = dir.Write("pattern.exe", bytes);
    MemoryByteSource memory(bytes);
    const auto file = FileByteSource::Open(path);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), size);
    // Both sources run the same table, so the memory and file implementations must agree byte for
    // byte.
    for (ByteSource* src :
         {static_cast<ByteSource*>(&memory), static_cast<ByteSource*>(file.get())}) {
        for (const Case& c : cases) {
            std::string out;
            ASSERT_EQ(src->ReadExact(c.offset, c.n, &out), c.ok) << c.what;
            if (c.ok) {
                // Output is compared only on success; what a failed read leaves in it is not
                // checked.
                EXPECT_EQ(out, bytes.substr(size_t(c.offset), c.n)) << c.what;
            }
        }
    }
}

TEST(ByteSourceTest, OnlyRegularFilesOpenAndLinksOnlyWhenFollowed) {
    fixtures::TempDir dir;
    const std::string file = dir.Write("icon.ico", std::string(10, 'x'));
    // The named pipe, the directory and a name never created are the non-regular cases, and
    // neither open mode may accept them.
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.exe").c_str(), 0644), 0);
    fs::create_directory(dir.path() + "/dir.exe");
    fs::create_symlink(file, dir.path() + "/link.ico");
    using Links = FileByteSource::Links;
    struct Case {
        const char* name;
        bool refused_opens;
        bool followed_opens;
    };
    const Case cases[] = {
        {"icon.ico", true, true},  {"link.ico", false, true},     {"pipe.exe", false, false},
        {"dir.exe", false, false}, {"missing.exe", false, false},
    };
    // Only the symlink differs between the modes: the default refuses it, and kFollow opens its
    // target, whose size of 10 is checked below.
    for (const Case& c : cases) {
        const std::string path = dir.path() + "/" + c.name;
        EXPECT_EQ(FileByteSource::Open(path) != nullptr, c.refused_opens) << c.name;
        const auto followed = FileByteSource::Open(path, Links::kFollow);
        EXPECT_EQ(followed != nullptr, c.followed_opens) << c.name;
        if (followed) {
            EXPECT_EQ(followed->size(), 10u) << c.name;
        }
    }
}

}  // namespace
}  // namespace zenolt
