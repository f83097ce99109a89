// Tables written through the catalogue are read back by dbfread, a reader that shares no code
// with ours: every field's name, type, width and value, and the memos.
#include <gtest/gtest.h>

#include <filesystem>

#include "StoreTestUtil.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

using testing_store::DumpTable;

// Each byte becomes two lowercase hex digits, high nibble first: byte 0xA5 gives "a5". Bytes are
// read as unsigned char so values above 0x7F index the digit table correctly.
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
    return out;
}

// Each part only has to occur somewhere in line i, in any order. The ASSERT leaves only this
// helper when the line is missing, so the caller's later checks still run.
void ExpectLine(const std::vector<std::string>& lines, size_t i,
                std::initializer_list<std::string> parts) {
    ASSERT_LT(i, lines.size());
    for (const std::string& part : parts) {
        EXPECT_NE(lines[i].find(part), std::string::npos) << part << "\n in: " << lines[i];
    }
}

// DumpTable lists one "field" line per column, then one "record" line per record. The counts below
// are the number of columns plus the number of records.
TEST(IndependentReader, ReadsTheThreeTablesAsWeWroteThem) {
    testing_store::TempDir dir;
    std::string data = dir.path() + "/data/";
    std::filesystem::create_directories(data);
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(data).ok());
    TDataModule1 dm;
    dm.SetPathParameter(data);
    dm.AddBox("Shelf");
    std::string bitmap;
    // 37 is odd, so (i * 37) & 0xFF runs through all 256 byte values before repeating; for
    // example, i = 7 gives 259 & 255 = 3.
    for (int i = 0; i < 630; ++i) bitmap.push_back(char((i * 37) & 0xFF));
    // The carriage return, line feed and non-ASCII bytes test that the memo text survives
    // unchanged. Only its prefix up to "mmm" is checked below.
    std::string memo = "line one\r\nCaf\xC3\xA9 \xE2\x82\xAC " + std::string(300, 'm');
    CatalogueWriter catalogue = dm.Write();
    catalogue.AddDisk(testing_store::MakeDisk("Caf\xC3\xA9 disk", "Shelf", "a comment", 5000000000,
                                              {2024, 2, 29}, {2025, 1, 1}, memo, 2));
    // Empty and -1 values are expected to read back as None for the dates, memo and graphic, and
    // as -1 for FREESPACE.
    catalogue.AddDisk(testing_store::MakeDisk("Empty", "", "", -1, {}, {}, "", 0));
    // The size 4294967296 is 2^32, one past the 32-bit range, so a truncated width would show.
    FileRecord f{
        "Caf\xC3\xA9 disk", 4294967296, {1999, 12, 31}, "txt", "Shelf", 1, "\\DOCS\\", "", 2,
        "Readme.txt",       32};
    catalogue.AddFile(f);
    catalogue.Close();
    // This runs after the writer is closed, so the disk's record must show "changed" and the
    // bitmap, not the values it was added with.
    ASSERT_TRUE(dm.UpdateDiskDescription("Caf\xC3\xA9 disk", "changed", "Shelf", memo, bitmap));

    auto boxes = DumpTable(data + "Boxes.dbf");
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], "field BOXNAME C 25 0");
    EXPECT_EQ(boxes[1], "field ACTIVE L 1 0");
    EXPECT_EQ(boxes[2], "field MINIMIZED L 1 0");
    EXPECT_EQ(boxes[3], "record BOXNAME='Shelf' ACTIVE=False MINIMIZED=False");

    auto disks = DumpTable(data + "Disks.dbf");
    ASSERT_EQ(disks.size(), 12u);
    const char* disk_fields[] = {"DISKNAME C 25 0",  "BOXNAME C 25 0",  "DISKCOMMEN C 40 0",
                                 "FREESPACE N 20 0", "ENTRYDATE D 8 0", "UPDATEDATE D 8 0",
                                 "DISKMEMO M 10 0",  "DISKTYPE N 4 0",  "DISKGRAPHI M 10 0",
                                 "MARKED L 1 0"};
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(disks[i], std::string("field ") + disk_fields[i]);
    // The trailing space makes the match end at the bitmap's last byte, so extra graphic bytes
    // would fail it.
    ExpectLine(disks, 10,
               {"DISKNAME='Caf\xC3\xA9 disk'", "BOXNAME='Shelf'", "DISKCOMMEN='changed'",
                "FREESPACE=5000000000", "ENTRYDATE=datetime.date(2024, 2, 29)",
                "UPDATEDATE=datetime.date(2025, 1, 1)",
                "DISKMEMO='line one\\r\\nCaf\xC3\xA9 \xE2\x82\xAC mmm", "DISKTYPE=2",
                "DISKGRAPHI=" + Hex(bitmap) + " ", "MARKED=None"});
    ExpectLine(disks, 11,
               {"DISKNAME='Empty'", "FREESPACE=-1", "ENTRYDATE=None", "DISKMEMO=None", "DISKTYPE=0",
                "DISKGRAPHI=None"});

    auto files = DumpTable(data + "Files.dbf");
    ASSERT_EQ(files.size(), 13u);
    const char* file_fields[] = {"RECNUM N 10 0",     "DISKNAME C 25 0",   "SIZE N 20 0",
                                 "DATETIME D 8 0",    "TYPE C 4 0",        "BOXNAME C 25 0",
                                 "TREEPOSITI N 10 0", "SUBDIRECTO C 50 0", "COMMENTS C 40 0",
                                 "INDENTLEVE N 5 0",  "FILENAME C 254 0",  "ATTR N 4 0"};
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(files[i], std::string("field ") + file_fields[i]);
    ExpectLine(files, 12,
               {"RECNUM=None", "DISKNAME='Caf\xC3\xA9 disk'", "SIZE=4294967296",
                "DATETIME=datetime.date(1999, 12, 31)", "TYPE='txt'", "TREEPOSITI=1",
                "SUBDIRECTO='\\\\DOCS\\\\'", "COMMENTS=''", "INDENTLEVE=2", "FILENAME='Readme.txt'",
                "ATTR=32"});
}

}  // namespace
}  // namespace zenolt
