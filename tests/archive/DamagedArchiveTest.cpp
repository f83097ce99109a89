// Damaged archives of every kind: truncated, empty, looping chains, counts and sizes that
// point past the file. The readers stop cleanly with what they have read.

#include <gtest/gtest.h>

#include <filesystem>

#include "catalog/archive/ArchiveReadContext.h"
#include "catalog/archive/ArchiveReader.h"
#include "platform/Coding.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace zenolt {
namespace {

std::vector<TArchiveObject> Read(const std::string& bytes, int kind,
                                 test::RecordingMessages* messages = nullptr) {
    MemoryByteSource source(bytes);
    std::vector<TArchiveObject> list;
    ReadArchiveFrom(source, kind, "x", messages, &list);
    return list;
}

TEST(DamagedArchiveTest, EveryTruncationOfEveryFixture) {
    // Each prefix of each archive, read as its own kind: never more entries than the whole
    // archive holds, never more than one message, and (under the sanitizers) no stray read.
    const std::string& dir = test::ArchiveFixtureDir();
    size_t files = 0;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        const int kind = ArchiveKindForName(name);
        if (kind == kArchiveNone) continue;
        ++files;
        const std::string whole = test::ReadBytes(item.path().string());
        // The archives listed empty on purpose hold one entry; a cut may bring it into reach
        // (the ZIP's end record into the last 2000 bytes).
        const bool one_hidden = name == "long-comment.zip" || name == "level2.lzh";
        const size_t full = std::max<size_t>(Read(whole, kind).size(), one_hidden ? 1 : 0);
        for (size_t length = 0; length < whole.size(); ++length) {
            test::RecordingMessages messages;
            const size_t got = Read(whole.substr(0, length), kind, &messages).size();
            ASSERT_LE(got, full) << name << " cut to " << length;
            ASSERT_LE(messages.shown.size(), 1u) << name << " cut to " << length;
            if (length == 0) {
                EXPECT_EQ(got, 0u) << name;
                EXPECT_TRUE(messages.shown.empty()) << name;
            }
        }
    }
    EXPECT_GE(files, 9u);
}

// A ZOO archive header followed by entries given as (position, next, name).
std::string Zoo(const std::vector<std::tuple<uint32_t, uint32_t, std::string>>& entries,
                uint32_t size) {
    std::string bytes(size, '\0');
    auto* b = reinterpret_cast<uint8_t*>(bytes.data());
    EncodeLE32(b + 24, std::get<0>(entries.front()));
    for (const auto& [pos, next, name] : entries) {
        if (pos + 51 > size) continue;  // an entry placed past the end is not written
        EncodeLE32(b + pos + 6, next);
        EncodeLE32(b + pos + 20, 1);
        bytes.replace(pos + 38, name.size(), name);
    }
    return bytes;
}

TEST(DamagedArchiveTest, ChainsAndSizesThatDoNotMoveForward) {
    std::string arc_huge_size(29, '\0');
    arc_huge_size[0] = 0x1A;
    arc_huge_size[1] = 2;
    arc_huge_size.replace(2, 5, "A.TXT");
    EncodeLE32(reinterpret_cast<uint8_t*>(arc_huge_size.data()) + 15, 0xFFFFFFFF);
    std::string lzh_long_header(30, '\0');
    lzh_long_header[0] = char(200);  // 202 bytes claimed, 30 present
    std::string lzh_name_past_header(24, '\0');
    lzh_name_past_header[0] = 22;  // 24 bytes: the name length below claims 200
    lzh_name_past_header[21] = char(200);
    lzh_name_past_header[22] = 'N';
    std::string arj_fixed_past_basic(64, '\0');
    arj_fixed_past_basic[2] = 30;  // basic size 30, fixed part 40
    arj_fixed_past_basic[4] = 40;
    struct Case {
        const char* what;
        std::string bytes;
        int kind;
        size_t entries;
    } cases[] = {
        {"ZOO entry linking to itself", Zoo({{34, 34, "SELF"}}, 200), kArchiveZoo, 1},
        {"ZOO chain looping back", Zoo({{34, 100, "A"}, {100, 34, "B"}}, 200), kArchiveZoo, 2},
        {"ZOO link past the end", Zoo({{34, 1u << 31, "A"}}, 200), kArchiveZoo, 1},
        {"ZOO first entry past the end", Zoo({{150, 0, "A"}}, 160), kArchiveZoo, 0},
        {"ARC compressed size past the end", arc_huge_size, kArchiveArc, 1},
        {"LZH header longer than the file", lzh_long_header, kArchiveLzh, 0},
        {"LZH name longer than its header", lzh_name_past_header, kArchiveLzh, 1},
        {"ARJ fixed part longer than the basic header", arj_fixed_past_basic, kArchiveArj, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.bytes, c.kind).size(), c.entries);
    }
}

TEST(DamagedArchiveTest, ArjExtendedHeadersAreSkippedAsAChain) {
    // Main header, then one local header carrying two extended headers, then the end mark.
    auto header = [](const std::string& name, uint32_t packed, std::vector<uint16_t> extended) {
        std::string h(34, '\0');
        auto* b = reinterpret_cast<uint8_t*>(h.data());
        EncodeLE16(b, 0xEA60);
        EncodeLE16(b + 2, uint16_t(30 + name.size() + 2));
        b[4] = 30;
        EncodeLE32(b + 16, packed);
        EncodeLE32(b + 20, 77);
        h += name + '\0' + '\0';
        PutLE32(&h, 0);  // CRC
        for (uint16_t x : extended) {
            PutLE16(&h, x);
            h += std::string(x + 4, 'e');
        }
        PutLE16(&h, 0);
        return h;
    };
    const std::string bytes = header("main.arj", 0, {}) + header("A.TXT", 3, {5, 9}) + "abc" +
                              header("B.TXT", 0, {}) + std::string("\x60\xEA\0\0", 4);
    const auto list = Read(bytes, kArchiveArj);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "A.TXT");
    EXPECT_EQ(list[0].size, 77u);
    EXPECT_EQ(list[1].name, "B.TXT");
}

TEST(DamagedArchiveTest, EntryCountIsBounded) {
    // More headers than one archive may yield: the reader stops at the bound.
    const size_t count = ArchiveReadContext::kMaxEntries + 3;
    std::string header(29, '\0');
    header[0] = 0x1A;
    header[1] = 2;
    header[2] = 'A';
    std::string bytes;
    bytes.reserve(count * header.size());
    for (size_t i = 0; i < count; ++i) bytes += header;
    EXPECT_EQ(Read(bytes, kArchiveArc).size(), ArchiveReadContext::kMaxEntries);
}

}  // namespace
}  // namespace zenolt
