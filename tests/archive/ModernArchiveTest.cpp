// The later formats read through libarchive: which files go there, what comes out of the
// archiver-made fixtures that the listers cannot tell (attributes, encryption, messages), and
// the bounds a hostile archive meets. Names, sizes and dates are compared with lsar and bsdtar
// by compare-modern.py.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalog/archive/ArchiveReadContext.h"
#include "catalog/archive/ArchiveReader.h"
#include "catalog/archive/LibArchiveReader.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace zenolt {
namespace {

std::string Modern(const std::string& name) {
    return test::ArchiveFixtureDir() + "/modern/" + name;
}

std::vector<TArchiveObject> ReadModern(const std::string& bytes, test::RecordingMessages* messages,
                                       const ModernArchiveLimits& limits = {}) {
    MemoryByteSource source(bytes);
    std::vector<TArchiveObject> list;
    ReadArchiveFrom(source, kArchiveModern, "x", messages, &list, limits);
    return list;
}

// A plain tar of `count` empty files named by their number (width 7 + `pad` letters), made on
// the fly block by block: a bomb of any size without the memory or the disk for it.
class GeneratedTar : public ByteSource {
public:
    GeneratedTar(uint64_t count, size_t pad = 0) : count_(count), pad_(pad) {}
    // Every header the archive's own directory "./", which gives no entry.
    GeneratedTar& RootsOnly() {
        roots_only_ = true;
        return *this;
    }
    uint64_t size() const override { return (count_ + 2) * 512; }
    size_t ReadAt(uint64_t pos, size_t n, uint8_t* dst) override {
        size_t done = 0;
        while (done < n && pos + done < size()) {
            const uint64_t block = (pos + done) / 512;
            const size_t offset = size_t((pos + done) % 512);
            const size_t take = std::min(n - done, 512 - offset);
            Header(block);
            std::memcpy(dst + done, header_ + offset, take);
            done += take;
        }
        return done;
    }

    // The same archive as bytes, for the tools that need a file.
    std::string Bytes() {
        std::string out(size(), '\0');
        ReadAt(0, out.size(), reinterpret_cast<uint8_t*>(out.data()));
        return out;
    }

private:
    void Header(uint64_t block) {
        std::memset(header_, 0, sizeof header_);
        if (block >= count_) return;  // the two closing zero blocks
        std::snprintf(header_, 100, "%07llu%s", static_cast<unsigned long long>(block),
                      std::string(pad_, 'p').c_str());
        if (roots_only_) std::snprintf(header_, 100, "./");
        std::memcpy(header_ + 100, "0000644", 7);
        std::memcpy(header_ + 108, "0000000", 7);
        std::memcpy(header_ + 116, "0000000", 7);
        std::memcpy(header_ + 124, "00000000000", 11);
        std::memcpy(header_ + 136, "11145401322", 11);  // 2009-02-13
        header_[156] = roots_only_ ? '5' : '0';
        std::memcpy(header_ + 257,
                    "ustar\0"
                    "00",
                    8);
        std::memset(header_ + 148, ' ', 8);
        unsigned sum = 0;
        for (unsigned char c : header_) sum += c;
        std::snprintf(header_ + 148, 8, "%06o", sum);
    }

    uint64_t count_;
    size_t pad_;
    bool roots_only_ = false;
    char header_[512];
};

TEST(ModernArchiveKindTest, NameProposesContentDecides) {
    const std::string fixtures = test::ArchiveFixtureDir();
    const std::string tar = test::ReadBytes(Modern("plain.tar"));
    const std::string gz = test::ReadBytes(Modern("gzip.tar.gz"));
    struct Case {
        const char* name;
        std::string bytes;
        int kind;
    } cases[] = {
        // LZH: level 0 stays with the old reader, levels 1 and 2 come here.
        {"level0.lzh", test::ReadBytes(fixtures + "/level0.lzh"), kArchiveLzh},
        {"LEVEL1.LZH", test::ReadBytes(Modern("level1.lzh")), kArchiveModern},
        {"level2.lzh", test::ReadBytes(Modern("level2.lzh")), kArchiveModern},
        {"x.lha", test::ReadBytes(fixtures + "/level0.lzh"), kArchiveModern},
        // The six extensions keep their readers whatever the bytes.
        {"three.zip", tar, kArchiveZip},
        {"Plain.TAR", tar, kArchiveModern},
        {"backup.tar.gz", gz, kArchiveModern},
        {"backup.tgz", gz, kArchiveModern},
        {"notes.gz", "plain text, not gzip", kArchiveNone},
        {"disk.iso", std::string(40000, '\0'), kArchiveNone},
        {"disk.iso", test::ReadBytes(Modern("disk.iso")), kArchiveModern},
        {"readme.txt", tar, kArchiveNone},
        {".tar", tar, kArchiveNone},
        {"empty.7z", "", kArchiveNone},
    };
    for (const Case& c : cases) {
        MemoryByteSource source(c.bytes);
        EXPECT_EQ(ArchiveKindOf(c.name, source), c.kind) << c.name;
    }
}

TEST(ModernArchiveTest, WhatTheListersDoNotShow) {
    struct Case {
        const char* file;
        size_t entries;
        const char* name;  // an entry expected among them
        uint8_t attr;      // and its attributes
    } cases[] = {
        {"plain.tar", 7, "DOCS/A deeper folder/", 16},
        {"seven.7z", 7, "caf\xC3\xA9.txt", 32},
        {"newc.cpio", 7, "DOCS/", 16},
        {"odc.cpio", 7, "DOCS/A deeper folder/", 16},
        {"binary.cpio", 7, "README.TXT", 32},
        {"stored.rar", 3, "DOCS/", 16},
        {"disk.iso", 10, "LOCKED.TXT", 33},  // the image's root is no entry
        {"cabinet.cab", 3, "a file with a long name.txt", 32},
        // Encrypted data with readable headers: listed by name.
        {"locked-data.7z", 2, "BIG.BIN", 32},
        // Encrypted headers: nothing, and no message.
        {"locked-headers.7z", 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::RecordingMessages messages;
        const std::vector<TArchiveObject> list = ReadAnyArchive(Modern(c.file), &messages);
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_EQ(list.size(), c.entries);
        if (c.name == nullptr) continue;
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const TArchiveObject& e) { return e.name == c.name; });
        ASSERT_NE(it, list.end());
        EXPECT_EQ(it->attr, c.attr);
        EXPECT_EQ(it->comment, "");
    }
}

TEST(ModernArchiveTest, EveryTruncationOfEveryFixture) {
    // Each prefix (every one of the small archives, a sample of the large): never more entries
    // than the whole, at most one message, and none for an empty file. A truncated RAR, 7z or
    // image never hangs; under the sanitizers nothing is read astray.
    for (const auto& item : std::filesystem::directory_iterator(Modern(""))) {
        const std::string name = item.path().filename().string();
        SCOPED_TRACE(name);
        const std::string whole = test::ReadBytes(item.path().string());
        const size_t full = ReadModern(whole, nullptr).size();
        const size_t step = whole.size() <= 4096 ? 1 : whole.size() <= 40000 ? 61 : 4093;
        for (size_t length = 0; length < whole.size(); length += step) {
            test::RecordingMessages messages;
            const size_t got = ReadModern(whole.substr(0, length), &messages).size();
            ASSERT_LE(got, full) << "cut to " << length;
            ASSERT_LE(messages.shown.size(), 1u) << "cut to " << length;
            if (length == 0) {
                EXPECT_TRUE(messages.shown.empty());
            }
        }
    }
}

TEST(ModernArchiveTest, DamageAfterTheFirstEntryIsReported) {
    // The RAR generator's archive with its last file header's checksum broken.
    std::string rar = test::ReadBytes(Modern("stored.rar"));
    const size_t last = rar.rfind("DOCS/A deeper");
    ASSERT_NE(last, std::string::npos);
    const size_t header = last - 32;  // HEAD_CRC of that file header
    rar[header] = char(rar[header] ^ 0x55);
    test::RecordingMessages messages;
    const std::vector<TArchiveObject> list = ReadModern(rar, &messages);
    EXPECT_EQ(list.size(), 2u);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, "x is corrupted, not all file info available");
}

uint32_t Crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

std::string Le(uint64_t v, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += char(v >> (8 * i) & 0xFF);
    return out;
}

// A 7z whose encoded header unpacks (by the Copy coder) from a packed stream holding that very
// header: decoding it yields it again, for ever if nothing stops it.
std::string Looping7z() {
    // kEncodedHeader; PackInfo: pos 0, 1 stream, size 18; UnPackInfo: 1 folder, 1 coder, Copy
    // (id 00), unpacked size 18; end.
    const std::string header(
        "\x17\x06\x00\x01\x09\x12\x00\x07\x0B\x01\x00\x01\x01\x00\x0C\x12\x00\x00", 18);
    const std::string start = Le(header.size(), 8) + Le(header.size(), 8) + Le(Crc32(header), 4);
    return std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8) + Le(Crc32(start), 4) + start + header +
           header;
}

// A cpio (newc) symlink whose target claims nearly 4 GiB: the library reserves the claim and
// reads what is there.
std::string CpioHugeSymlink() {
    std::string header = "070701";
    for (uint32_t field :
         {1u, 0120777u, 0u, 0u, 1u, 1234567890u, 0xF0000000u, 0u, 0u, 0u, 0u, 5u, 0u}) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", field);
        header += hex;
    }
    header += std::string("link\0", 5);
    header.resize((header.size() + 3) / 4 * 4, '\0');
    return header + "target";
}

TEST(ModernArchiveBoundsTest, HostileHeadersEndWithoutEntries) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"7z header that decodes to itself", Looping7z()},
        {"cpio symlink claiming 4 GiB", CpioHugeSymlink()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessages messages;
        EXPECT_TRUE(ReadModern(c.bytes, &messages).empty());
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST(ModernArchiveBoundsTest, TarBombStopsAtTheEntryCap) {
    GeneratedTar bomb(ArchiveReadContext::kMaxEntries + 5000);
    std::vector<TArchiveObject> list;
    test::RecordingMessages messages;
    ReadArchiveFrom(bomb, kArchiveModern, "bomb.tar", &messages, &list);
    EXPECT_EQ(list.size(), ArchiveReadContext::kMaxEntries);
    EXPECT_EQ(list.back().name, "1048575");
    EXPECT_TRUE(messages.shown.empty());
}

// The generated tar, gzip-compressed by the real tool.
std::string Gzipped(GeneratedTar& tar) {
    test::TempDir dir;
    const std::string tar_path = dir.path() + "/bomb.tar";
    test::WriteBytes(tar_path, tar.Bytes());
    EXPECT_EQ(std::system(("gzip -n '" + tar_path + "'").c_str()), 0);
    return test::ReadBytes(tar_path + ".gz");
}

// How far a reader got into its bytes.
class WatchedSource : public ByteSource {
public:
    explicit WatchedSource(ByteSource& inner) : inner_(inner) {}
    uint64_t size() const override { return inner_.size(); }
    size_t ReadAt(uint64_t pos, size_t n, uint8_t* dst) override {
        const size_t got = inner_.ReadAt(pos, n, dst);
        furthest = std::max(furthest, pos + got);
        return got;
    }
    uint64_t furthest = 0;

private:
    ByteSource& inner_;
};

TEST(ModernArchiveBoundsTest, HeadersWithoutEntriesStopAtTheBudgetsToo) {
    // Root headers give no entry, yet each costs: a bomb of them stops at the header cap, and
    // a compressed one at the decompression budget, long before the end.
    GeneratedTar roots(ArchiveReadContext::kMaxEntries + 20000);
    roots.RootsOnly();
    GeneratedTar packed_roots(400000);
    packed_roots.RootsOnly();
    const std::string gz = Gzipped(packed_roots);
    MemoryByteSource gz_source(gz);
    ModernArchiveLimits small_budget;
    small_budget.decoded_budget = 1 << 20;
    struct Case {
        const char* what;
        ByteSource& source;
        ModernArchiveLimits limits;
    } cases[] = {{"plain", roots, {}}, {"gzip", gz_source, small_budget}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedSource watched(c.source);
        std::vector<TArchiveObject> list;
        ArchiveReadContext context(watched, "x", nullptr, &list);
        ReadModernArchive(context, c.limits);
        EXPECT_TRUE(list.empty());
        EXPECT_LT(watched.furthest, c.source.size() - c.source.size() / 100);
    }
    // A plain tar skips its data: no decompression budget applies to it.
    EXPECT_EQ(ReadModern(test::ReadBytes(Modern("plain.tar")), nullptr, small_budget).size(), 7u);
}

TEST(ModernArchiveBoundsTest, CompressedBombAndLongNamesStopAtTheirBudgets) {
    GeneratedTar tar(20000, 90);
    const std::string gz = Gzipped(tar);
    ASSERT_LT(gz.size(), 200000u);
    struct Case {
        const char* what;
        ModernArchiveLimits limits;
        size_t at_most;
    } cases[] = {
        {"no bound reached", {}, 20000},
        {"64 KiB decompressed", {uint64_t(64) << 20, 64 << 10, uint64_t(64) << 20}, 128 + 32},
        {"10,000 bytes of names", {uint64_t(64) << 20, uint64_t(1) << 30, 10000}, 10000 / 97},
        {"file over the compressed limit", {gz.size() - 1, uint64_t(1) << 30, 1 << 20}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessages messages;
        const size_t got = ReadModern(gz, &messages, c.limits).size();
        EXPECT_LE(got, c.at_most);
        EXPECT_GE(got, c.at_most * 3 / 4);
        EXPECT_TRUE(messages.shown.empty());
    }
}

}  // namespace
}  // namespace zenolt
