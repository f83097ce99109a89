// ZIP cases the archiver will not make: damage, ZIP64 records, code pages, the tail rule.

#include <gtest/gtest.h>

#include "catalog/archive/ArchiveReader.h"
#include "platform/Coding.h"
#include "tests/archive/ArchiveTestSupport.h"

namespace zenolt {
namespace {

using test::Dos;
using test::Named;
using test::ZipBytes;
using test::ZipEntrySpec;

// Wraps the bytes in a memory source and reads them as a ZIP named "x.zip", the name the damage
// message repeats. It returns whatever entries were read, even when a message was also recorded.
std::vector<TArchiveObject> ReadZip(const std::string& bytes, test::RecordingMessages* messages) {
    MemoryByteSource source(bytes);
    std::vector<TArchiveObject> list;
    ReadArchiveFrom(source, kArchiveZip, "x.zip", messages, &list);
    return list;
}

// Builds one extra-field block: the tag 0x0001, a data length of 8, then the 64-bit size as two
// little-endian 32-bit halves, low half first. For 5 << 30 the halves are 0x40000000 and 1.
std::string Zip64Extra(uint64_t size) {
    std::string extra;
    PutLE16(&extra, 0x0001);
    PutLE16(&extra, 8);
    PutLE32(&extra, uint32_t(size));
    PutLE32(&extra, uint32_t(size >> 32));
    return extra;
}

TEST(ZipReaderTest, EntryFields) {
    std::string timestamp_block;  // an extended-timestamp block before the ZIP64 one
    PutLE16(&timestamp_block, 0x5455);
    PutLE16(&timestamp_block, 5);
    timestamp_block += std::string(5, '\1');
    // Each case gives the header to write and the name, comment and size the reader must report
    // for it. An empty stored comment is expected back as a single space, while a comment that
    // starts with NUL comes back empty.
    struct Case {
        const char* what;
        ZipEntrySpec entry;
        std::string name, comment;
        uint64_t size;
    } cases[] = {
        {"plain", {"A.TXT", 7, Dos(2001, 2, 3, 4, 5, 6), 0x21, "", "", 0}, "A.TXT", " ", 7},
        {"no UTF-8 flag: code page 437",
         {"\x84\x94.TXT", 1, 0, 0, "\x81", "", 0},
         "\xC3\xA4\xC3\xB6.TXT",
         "\xC3\xBC",
         1},
        {"UTF-8 flag", {"\xC3\xA4.TXT", 1, 0, 0, "", "", 0x0800}, "\xC3\xA4.TXT", " ", 1},
        {"comment cut to 25 characters",
         {"A", 1, 0, 0, std::string(30, 'c'), "", 0},
         "A",
         std::string(25, 'c'),
         1},
        {"comment starting with NUL", {"A", 1, 0, 0, std::string("\0x", 2), "", 0}, "A", "", 1},
        {"ZIP64 size from the extra field",
         {"BIG", 0xFFFFFFFF, 0, 0, "", Zip64Extra(5ull << 30), 0},
         "BIG",
         " ",
         5ull << 30},
        {"ZIP64 block after another block",
         {"BIG", 0xFFFFFFFF, 0, 0, "", timestamp_block + Zip64Extra(1ull << 32), 0},
         "BIG",
         " ",
         1ull << 32},
        {"saturated size without ZIP64 block: read unsigned",
         {"BIG", 0xFFFFFFFF, 0, 0, "", "", 0},
         "BIG",
         " ",
         0xFFFFFFFFull},
        {"size with the top bit set is not negative",
         {"BIG", 0x80000000, 0, 0, "", "", 0},
         "BIG",
         " ",
         0x80000000ull},
    };
    // Every case is followed by a plain entry "NEXT", so a wrong skip over the variable-length
    // fields shows up as a missing or misnamed second entry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessages messages;
        const auto list = ReadZip(ZipBytes({c.entry, Named("NEXT", 2)}), &messages);
        // None of these headers counts as damage, so no message may be shown.
        EXPECT_TRUE(messages.shown.empty());
        ASSERT_EQ(list.size(), 2u);  // the next header is found after name, extra and comment
        EXPECT_EQ(list[0].name, c.name);
        EXPECT_EQ(list[0].comment, c.comment);
        EXPECT_EQ(list[0].size, c.size);
        // Attributes and date-time must come through unchanged from the spec, whatever the name or
        // size handling did.
        EXPECT_EQ(list[0].attr, c.entry.attr);
        EXPECT_EQ(list[0].datetime, c.entry.datetime);
        EXPECT_EQ(list[1].name, "NEXT");
    }
}

TEST(ZipReaderTest, DamagedDirectoryShowsOneMessageAndKeepsEarlierEntries) {
    const std::vector<ZipEntrySpec> three = {Named("A", 1), Named("B", 2), Named("C", 3)};
    const std::string good = ZipBytes(three);
    std::string broken_second = good;
    // The inner find starts one byte past the first directory header, so it lands on the second
    // one. Overwriting that signature's fourth byte with 9 breaks only the second header, so A is
    // kept and B and C are lost.
    broken_second[broken_second.find("PK\x01\x02", broken_second.find("PK\x01\x02") + 1) + 3] = 9;
    std::string directory_past_end = good;
    // Without an archive comment the end record is the last 22 bytes. Its directory-offset field
    // sits 16 bytes in, which is 6 bytes before the end. Setting it to 1 << 30 points far past
    // this small file.
    EncodeLE32(reinterpret_cast<uint8_t*>(directory_past_end.data()) + good.size() - 6, 1u << 30);
    struct Case {
        const char* what;
        std::string bytes;
        size_t entries;
        size_t messages;
    } cases[] = {
        {"intact", good, 3, 0},
        {"second header signature broken", broken_second, 1, 1},
        {"count larger than the directory", ZipBytes(three, 60000), 3, 1},
        {"directory offset past the end", directory_past_end, 0, 1},
        {"no end record", good.substr(0, good.size() - 22), 0, 0},
        {"empty archive", ZipBytes({}), 0, 0},
        {"zero-length file", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::RecordingMessages messages;
        EXPECT_EQ(ReadZip(c.bytes, &messages).size(), c.entries);
        ASSERT_EQ(messages.shown.size(), c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(messages.shown[0].first, "File Error");
            EXPECT_EQ(messages.shown[0].second, "x.zip is corrupted, not all file info available");
        }
    }
}

// The comment length is written into the end record's last field and that many bytes are appended.
// The record then starts comment_length + 22 bytes from the end: 1978 + 22 = 2000 is still found,
// while 1979 + 22 = 2001 is not. Not finding it gives no entries and no message.
TEST(ZipReaderTest, EndRecordIsSearchedInTheLast2000Bytes) {
    const std::string base = ZipBytes({Named("A", 1)});
    for (const auto& [comment_length, entries] :
         std::vector<std::pair<size_t, size_t>>{{0, 1}, {1978, 1}, {1979, 0}, {5000, 0}}) {
        std::string bytes = base;
        EncodeLE16(reinterpret_cast<uint8_t*>(bytes.data()) + bytes.size() - 2,
                   uint16_t(comment_length));
        bytes += std::string(comment_length, 'z');
        test::RecordingMessages messages;
        EXPECT_EQ(ReadZip(bytes, &messages).size(), entries) << comment_length;
        EXPECT_TRUE(messages.shown.empty());
    }
}

TEST(ZipReaderTest, EveryEndRecordInTheTailIsRead) {
    // An archive comment holding a copy of the end record lists the directory a second time;
    // a signature too close to the end to hold its fields is passed over.
    std::string bytes = ZipBytes({Named("A", 1), Named("B", 2)});
    // A copy of the 22-byte end record, then a bare signature followed by only 4 bytes, too few to
    // hold the record's fields.
    const std::string end = bytes.substr(bytes.size() - 22);
    const std::string comment = end + "PK\x05\x06" + "tiny";
    EncodeLE16(reinterpret_cast<uint8_t*>(bytes.data()) + bytes.size() - 2,
               uint16_t(comment.size()));
    bytes += comment;
    test::RecordingMessages messages;
    const auto list = ReadZip(bytes, &messages);
    // The real record and its copy each list A and B, so the list is A, B, A, B. The truncated
    // signature adds nothing and raises no message.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[2].name, "A");
    EXPECT_TRUE(messages.shown.empty());
}

TEST(ZipReaderTest, Zip64EndRecordGivesCountAndOffset) {
    // Three headers; the classic end record says 0xFFFF entries at 0xFFFFFFFF, the ZIP64 one
    // says 3 entries at the real offset.
    std::string bytes = ZipBytes({Named("A", 1), Named("B", 2), Named("C", 3)});
    // Drops the classic end record so that the ZIP64 records can be written before a new one.
    bytes.resize(bytes.size() - 22);
    const uint32_t directory = uint32_t(bytes.find("PK\x01\x02"));
    // The ZIP64 end record starts here; the locator written after it must point to this offset.
    const uint64_t record = bytes.size();
    PutLE32(&bytes, 0x06064B50);
    for (int i = 0; i < 5; ++i) PutLE32(&bytes, 0);  // size, versions, disks
    PutLE32(&bytes, 3), PutLE32(&bytes, 0);          // entries on this disk
    PutLE32(&bytes, 3), PutLE32(&bytes, 0);          // entries in all
    // The directory size is left at 0, yet all three headers are still expected, so only the count
    // and the offset are taken from this record.
    PutLE32(&bytes, 0), PutLE32(&bytes, 0);          // directory size
    PutLE32(&bytes, directory), PutLE32(&bytes, 0);  // directory offset
    PutLE32(&bytes, 0x07064B50);
    PutLE32(&bytes, 0);
    PutLE32(&bytes, uint32_t(record)), PutLE32(&bytes, 0);
    PutLE32(&bytes, 1);
    // A classic end record with every count and offset saturated, so only the ZIP64 values can
    // lead to the three headers.
    PutLE32(&bytes, 0x06054B50);
    PutLE32(&bytes, 0);
    PutLE16(&bytes, 0xFFFF), PutLE16(&bytes, 0xFFFF);
    PutLE32(&bytes, 0xFFFFFFFF), PutLE32(&bytes, 0xFFFFFFFF);
    PutLE16(&bytes, 0);
    test::RecordingMessages messages;
    const auto list = ReadZip(bytes, &messages);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].name, "C");
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace zenolt
