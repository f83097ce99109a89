/*
 * Checks the xBase storage layer on two levels. Free functions encode and decode single field
 * values in a record string: text cut at whole UTF-8 characters, right-aligned numbers with an
 * overflow form, dates and logicals. DbfTable tests then create, open, append to and read whole
 * tables on disk, and check header and memo bytes. They also reject damaged headers and memo
 * pointers, recount records after an unclean close, and refuse appends past 2 GiB. The helpers Rec
 * and At build a one-field record with its value at offset 1.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "StoreTestUtil.h"
#include "store/DbfTable.h"

namespace zenolt {
namespace {

using testing_store::ReadFile;
using testing_store::TempDir;
using testing_store::WriteFile;

// A blank record just long enough for f: offset + width bytes of spaces.
std::string Rec(const DbfField& f) { return std::string(f.offset + f.width, ' '); }

// Offset 1 leaves byte 0 free, where a table record keeps its deletion flag, so values are tested
// at a realistic position.
DbfField At(DbfField f) {
    f.offset = 1;
    return f;
}

TEST(DbfValues, TextIsCutAtWholeUtf8CharactersAndReadWithoutTrailingBlanks) {
    struct Case {
        uint8_t width;
        std::string in, out;
    } cases[] = {
        {5, "abc", "abc"},
        {5, "abcdefg", "abcde"},
        {5, "abcd\xC3\xA9", "abcd"},          // é would straddle the end
        {6, "abcd\xC3\xA9", "abcd\xC3\xA9"},  // fits exactly
        {4, "a\xE2\x82\xAC!", "a\xE2\x82\xAC"},
        {5, "ab   ", "ab"},
        {5, " ab", " ab"},  // leading blanks are kept
        {5, "", ""},
    };
    // Bytes are cut to the width but never inside a character: é is two bytes and € three, so
    // width 5 keeps abcd, and width 4 keeps a€ and drops the !. The record length stays 1 + width
    // whatever the input.
    for (const auto& c : cases) {
        DbfField f = At(CharField("NAME", c.width));
        std::string r = Rec(f);
        SetText(f, &r, c.in);
        EXPECT_EQ(GetText(f, r), c.out) << c.in;
        EXPECT_EQ(r.size(), size_t(1 + c.width));
    }
}

TEST(DbfValues, NumbersFollowTheSmallIntegerRuleAndKeep64Bits) {
    struct Case {
        uint8_t width, decimals;
        int64_t value;
        std::string stored;
    } cases[] = {
        {4, 0, 16, "  16"},
        {4, 0, -1, "  -1"},
        {4, 0, 99999, "****"},  // does not fit: the xBase overflow form
        {20, 0, std::numeric_limits<int64_t>::max(), " 9223372036854775807"},
        {20, 0, std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
        {20, 0, 5000000000, "          5000000000"},
        {10, 2, 12, "     12.00"},
    };
    // Values are right-aligned. 99999 needs 5 characters in a width of 4, so the field fills with
    // *, which reads back as 0; the int64 minimum needs all 20 characters, sign included.
    for (const auto& c : cases) {
        DbfField f = At(NumField("N", c.width, c.decimals));
        std::string r = Rec(f);
        SetInt64(f, &r, c.value);
        EXPECT_EQ(r.substr(1), c.stored);
        if (c.stored[0] != '*') {
            EXPECT_EQ(GetInt64(f, r), c.value);
            EXPECT_DOUBLE_EQ(GetDouble(f, r), double(c.value));
        } else {
            EXPECT_EQ(GetInt64(f, r), 0);
        }
    }
    // Width 4 with no decimals counts as a small integer; width 5, or one decimal place, does not.
    EXPECT_TRUE(At(NumField("A", 4)).IsSmallInteger());
    EXPECT_FALSE(At(NumField("A", 5)).IsSmallInteger());
    EXPECT_FALSE(At(NumField("A", 4, 1)).IsSmallInteger());

    DbfField f = At(NumField("N", 10, 3));
    std::string r = Rec(f);
    // The fraction is padded to the field's 3 decimal places.
    SetDouble(f, &r, -3.25);
    EXPECT_EQ(r.substr(1), "    -3.250");
    EXPECT_DOUBLE_EQ(GetDouble(f, r), -3.25);
    // A blank numeric field reads as 0 through GetInt.
    SetBlank(f, &r);
    EXPECT_TRUE(IsBlank(f, r));
    EXPECT_EQ(GetInt(f, r), 0);
}

TEST(DbfValues, DatesAndLogicals) {
    struct Case {
        std::string stored;
        DbfDate date;
    } cases[] = {
        {"20240229", {2024, 2, 29}},
        {"        ", {}},
        {"20230229", {}},  // not a date
        {"00000000", {}},
        {"1999x101", {}},
        {"99991231", {9999, 12, 31}},
    };
    // Invalid dates decode to the empty date: 2023 is not a leap year, and all zeros or a
    // non-digit fail too. The empty date encodes as 8 blanks.
    for (const auto& c : cases) EXPECT_EQ(DbfDate::FromField(c.stored), c.date) << c.stored;
    EXPECT_EQ((DbfDate{2001, 2, 3}).ToField(), "20010203");
    EXPECT_EQ(DbfDate{}.ToField(), "        ");

    DbfField l = At(LogicalField("L"));
    std::string r = Rec(l);
    for (auto [byte, value] : {std::pair{'T', true},
                               {'t', true},
                               {'Y', true},
                               {'F', false},
                               {'N', false},
                               {'?', false},
                               {' ', false}}) {
        // Only the byte after the flag changes; T, t and Y read as true, and every other byte
        // tried reads as false.
        r[1] = byte;
        EXPECT_EQ(GetLogical(l, r), value) << byte;
    }
    SetLogical(l, &r, true);
    EXPECT_EQ(r[1], 'T');
}

// Five fields, one of each type, so the header below is 32 + 5 × 32 + 2 = 194 bytes.
std::vector<DbfField> Layout() {
    return {CharField("NAME", 10), NumField("SIZE", 20), DateField("WHEN"), LogicalField("FLAG"),
            MemoField("NOTE")};
}

TEST(DbfTable, WritesTheFoxProHeaderAndReadsItBack) {
    TempDir dir;
    std::string path = dir / "T.dbf";
    ASSERT_TRUE(DbfTable::Create(path, Layout(), true).ok());
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(path, true, false, &t).ok());
    // The record starts blank from the table layout and is filled field by field; the memo is
    // written first so its pointer is in the record before the append.
    std::string r = t->BlankRecord();
    SetText(t->field(0), &r, "first");
    SetInt64(t->field(1), &r, 1234567890123);
    SetDate(t->field(2), &r, {2020, 1, 31});
    SetLogical(t->field(3), &r, true);
    std::string bitmap;
    for (int i = 0; i < 630; ++i) bitmap.push_back(char(i * 7));
    ASSERT_TRUE(t->WriteMemo(&r, 4, bitmap, true).ok());
    uint32_t recno = 0;
    ASSERT_TRUE(t->AppendRecord(r, &recno).ok());
    EXPECT_EQ(recno, 1u);
    ASSERT_TRUE(t->Close().ok());

    std::string bytes = ReadFile(path);
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    // A table with a memo field starts with 0xF5, and one without starts with 0x03, as the next
    // test shows; byte 4 is the low byte of the record count.
    EXPECT_EQ(b[0], 0xF5);
    EXPECT_EQ(b[28], 0x01);
    EXPECT_EQ(b[4], 1);
    // The header length is little-endian in bytes 8 and 9: 32 header bytes, 32 per field, then
    // 0x0D and 0x00.
    uint16_t header = uint16_t(b[8] | (b[9] << 8));
    EXPECT_EQ(header, 32 + 32 * 5 + 2);
    EXPECT_EQ(b[header - 2], 0x0D);
    EXPECT_EQ(b[header - 1], 0x00);
    // The file is the header, one record, and a final 0x1A.
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(bytes.size(), size_t(header) + t->record_length() + 1);
    std::string fpt = ReadFile(dir / "T.fpt");
    // The memo file has a 512-byte header; the first memo block holds an 8-byte block header and
    // then the 630 bytes, whose big-endian length puts 630 >> 8 = 2 in byte 6.
    ASSERT_GE(fpt.size(), 512u + 8 + 630);
    EXPECT_EQ(uint8_t(fpt[7]), 64);       // block size
    EXPECT_EQ(uint8_t(fpt[512 + 3]), 0);  // binary type
    EXPECT_EQ(uint8_t(fpt[512 + 6]), 630 >> 8);

    // Reopened without writing; records 0 and 2 lie outside 1..record_count and give kNotFound.
    ASSERT_TRUE(DbfTable::Open(path, false, false, &t).ok());
    ASSERT_EQ(t->record_count(), 1u);
    ASSERT_TRUE(t->ReadRecord(1, &r).ok());
    EXPECT_EQ(GetText(t->field(0), r), "first");
    EXPECT_EQ(GetInt64(t->field(1), r), 1234567890123);
    EXPECT_EQ(GetDate(t->field(2), r), (DbfDate{2020, 1, 31}));
    EXPECT_TRUE(GetLogical(t->field(3), r));
    std::string memo;
    ASSERT_TRUE(t->ReadMemo(r, 4, &memo).ok());
    EXPECT_EQ(memo, bitmap);
    EXPECT_EQ(t->ReadRecord(2, &r).kind(), Status::Kind::kNotFound);
    EXPECT_EQ(t->ReadRecord(0, &r).kind(), Status::Kind::kNotFound);
}

TEST(DbfTable, TableWithoutMemoHasVersion3AndNoMemoFile) {
    TempDir dir;
    ASSERT_TRUE(DbfTable::Create(dir / "B.dbf", {CharField("BOXNAME", 25)}, true).ok());
    // With no memo field, the version byte is 0x03 and no .fpt file is made.
    EXPECT_EQ(uint8_t(ReadFile(dir / "B.dbf")[0]), 0x03);
    EXPECT_FALSE(std::ifstream(dir / "B.fpt").good());
    EXPECT_EQ(DbfTable::Create(dir / "B.dbf", {CharField("BOXNAME", 25)}, true).kind(),
              Status::Kind::kIoError);  // never overwrites
}

TEST(DbfTable, DamagedHeadersGiveCorruption) {
    TempDir dir;
    std::string path = dir / "T.dbf";
    // This table's header is 32 + 2 × 32 + 2 = 98 bytes, with the 0x0D terminator at offset 32 +
    // 64.
    ASSERT_TRUE(DbfTable::Create(path, {CharField("NAME", 10), NumField("N", 4)}, false).ok());
    const std::string good = ReadFile(path);
    struct Case {
        const char* what;
        size_t offset;
        char byte;
        size_t truncate;
    } cases[] = {
        {"version", 0, '\x42', 0},
        {"record count past the end", 4, '\x05', 0},
        {"header length too big", 9, '\x7F', 0},
        {"record length", 10, '\x30', 0},
        {"field type", 32 + 11, 'X', 0},
        {"zero width", 32 + 16, '\0', 0},
        {"terminator missing", 32 + 64, 'A', 0},
        {"short file", 0, '\x03', 20},
    };
    // Each case starts from the good bytes, so only one fault is present at a time; byte 9 is the
    // header length's high byte, so 0x7F makes the length at least 0x7F00, far past the file's
    // end.
    for (const auto& c : cases) {
        std::string bytes = good;
        bytes[c.offset] = c.byte;
        if (c.truncate) bytes.resize(c.truncate);
        WriteFile(path, bytes);
        std::unique_ptr<DbfTable> t;
        Status s = DbfTable::Open(path, false, false, &t);
        EXPECT_EQ(s.kind(), Status::Kind::kCorruption) << c.what << ": " << s.message();
    }
}

TEST(DbfTable, MemoPointersOutsideTheFileGiveCorruption) {
    TempDir dir;
    std::string path = dir / "T.dbf";
    ASSERT_TRUE(DbfTable::Create(path, {MemoField("NOTE")}, false).ok());
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(path, true, false, &t).ok());
    std::string r = t->BlankRecord(), memo;
    // A block past the end, a block number too small to hold any memo, and digits followed by
    // letters all give kCorruption; an all-blank pointer means no memo and reads as empty.
    for (const char* pointer : {"      9999", "         3", "     12abc"}) {
        r.replace(1, 10, pointer);
        EXPECT_EQ(t->ReadMemo(r, 0, &memo).kind(), Status::Kind::kCorruption) << pointer;
    }
    r.replace(1, 10, "          ");
    EXPECT_TRUE(t->ReadMemo(r, 0, &memo).ok());
    EXPECT_EQ(memo, "");
}

TEST(DbfTable, CountFromFileSizeAfterAnUncleanClose) {
    TempDir dir;
    std::string path = dir / "T.dbf";
    ASSERT_TRUE(DbfTable::Create(path, {CharField("NAME", 10)}, false).ok());
    {
        std::unique_ptr<DbfTable> t;
        ASSERT_TRUE(DbfTable::Open(path, true, false, &t).ok());
        uint32_t n;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(t->AppendRecord(t->BlankRecord(), &n).ok());
        ASSERT_TRUE(t->Close().ok());
    }
    // Two more records written behind the header's back, then half of a third.
    std::string bytes = ReadFile(path);
    // The 0x1A end byte is removed and 26 bytes are appended: two whole 11-byte records (flag plus
    // 10 characters) and 4 bytes of a third.
    bytes.pop_back();
    bytes += " record 4   record 5   rec";
    WriteFile(path, bytes);
    std::unique_ptr<DbfTable> t;
    // A plain open trusts the header's count of 3.
    ASSERT_TRUE(DbfTable::Open(path, false, false, &t).ok());
    EXPECT_EQ(t->record_count(), 3u);
    // Opened writable with the last flag set, the count comes from the file size: 2 whole records
    // are added and the partial 4 bytes are dropped.
    ASSERT_TRUE(DbfTable::Open(path, true, true, &t).ok());
    EXPECT_EQ(t->record_count(), 5u);
    ASSERT_TRUE(t->Close().ok());
    bytes = ReadFile(path);
    // 32 + 32 + 2 header bytes, 5 × 11 record bytes and the 0x1A end byte make 122.
    EXPECT_EQ(bytes.size(), size_t(32 + 32 + 2 + 5 * 11 + 1));
    EXPECT_EQ(bytes.back(), '\x1A');
}

TEST(DbfTable, AppendPastTwoGibibytesFailsAndChangesNothing) {
    TempDir dir;
    std::string path = dir / "T.dbf";
    ASSERT_TRUE(DbfTable::Create(path, {CharField("NAME", 199)}, false).ok());
    // A sparse file just under the limit: header 66 bytes, records of 200 bytes.
    const uint64_t records = (0x7FFFFFFFull - 66 - 1) / 200;
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // ftruncate makes the file sparse and writes no end byte, so the open must count records from
    // the size.
    ASSERT_EQ(::ftruncate(fd, off_t(66 + records * 200)), 0);
    ::close(fd);
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(path, true, true, &t).ok());
    ASSERT_EQ(t->record_count(), records);
    uint32_t n = 0;
    Status s = t->AppendRecord(t->BlankRecord(), &n);
    EXPECT_EQ(s.kind(), Status::Kind::kLimit);
    EXPECT_NE(s.message().find("2 GiB"), std::string::npos);
    // The failed append leaves the count unchanged, and so does the file after Close and a reopen.
    EXPECT_EQ(t->record_count(), records);
    ASSERT_TRUE(t->Close().ok());
    ASSERT_TRUE(DbfTable::Open(path, false, false, &t).ok());
    EXPECT_EQ(t->record_count(), records);
}

}  // namespace
}  // namespace zenolt
