// The catalogue's work areas as report data sets, over a real catalogue in a temporary directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "labels/WorkAreaDataSet.h"
#include "store/Catalogue.h"
#include "tests/catalog/TempTree.h"
#include "tests/support/CatalogueFixture.h"

namespace zenolt::labels {
namespace {

using test_support::MakeDisk;

// The catalogue gets two disks and three files so that both reader queries must filter: the disk
// set should hold only the "Photos" record, and the file set only that disk's two files, never
// "C.TXT".
TEST(WorkAreaDataSet, SelectedDiskAndItsFiles) {
    TempTree dir;
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(dir.root()).ok());
    TDataModule1 module;
    module.SetPathParameter(dir.root());
    // Every disk and file goes in through the writer, which is closed before module.Read() opens
    // the catalogue for the data sets.
    CatalogueWriter writer = module.Write();
    writer.AddDisk(
        MakeDisk("Photos", "Shelf A", "Summer", 1024, {2026, 8, 14}, {2026, 8, 15}, "memo", 2));
    writer.AddDisk(MakeDisk("Other", "", "", -1, {2026, 1, 1}, {2026, 1, 1}, "", 0));
    for (const char* name : {"A.TXT", "B.TXT"}) {
        FileRecord f;
        f.diskname = "Photos";
        f.filename = name;
        writer.AddFile(f);
    }
    FileRecord other;
    other.diskname = "Other";
    other.filename = "C.TXT";
    writer.AddFile(other);
    writer.Close();

    CatalogueReader catalogue = module.Read();
    WorkAreaDataSet disks(catalogue.DiskRecords("Photos"));
    WorkAreaDataSet files(catalogue.DiskFiles("Photos"));
    EXPECT_EQ(disks.Name(), "Disks");
    disks.First();
    ASSERT_FALSE(disks.Eof());
    // Field names match in either case, so "diskname" finds "DISKNAME". Numbers come back as
    // decimal text and the update date as year-month-day text. An unknown field gives empty text
    // rather than an error, while HasField still reports it absent.
    struct Case {
        const char* field;
        const char* text;
    } cases[] = {{"DISKNAME", "Photos"},       {"diskname", "Photos"},
                 {"BOXNAME", "Shelf A"},       {"FREESPACE", "1024"},
                 {"UPDATEDATE", "2026-08-15"}, {"DISKTYPE", "2"},
                 {"DISKMEMO", "memo"},         {"NOSUCH", ""}};
    for (const Case& c : cases) EXPECT_EQ(disks.Text(c.field), c.text) << c.field;
    EXPECT_FALSE(disks.HasField("NOSUCH"));
    // Only one disk matched, so a single Next reaches Eof.
    disks.Next();
    EXPECT_TRUE(disks.Eof());
    std::vector<std::string> names;
    // The usual First, Eof, Next walk; the names come out in the order the files were written.
    for (files.First(); !files.Eof(); files.Next()) names.push_back(files.Text("FILENAME"));
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
    EXPECT_TRUE(files.status().ok());
    catalogue.Close();
}

// A walk that reaches a record it cannot read ends at Eof with a failing status instead of
// yielding a bad row.
TEST(WorkAreaDataSet, WalkTheStoreRefusesKeepsItsError) {
    TempTree dir;
    ASSERT_TRUE(TDataModule1::CreateEmptyTables(dir.root()).ok());
    TDataModule1 module;
    module.SetPathParameter(dir.root());
    CatalogueWriter writer = module.Write();
    writer.AddDisk(MakeDisk("Photos", "", "", 0, {2026, 8, 14}, {2026, 8, 15}, "", 0));
    for (const char* name : {"A.TXT", "B.TXT"}) {
        FileRecord f;
        f.diskname = "Photos";
        f.filename = name;
        writer.AddFile(f);
    }
    writer.Close();

    CatalogueReader catalogue = module.Read();
    // The table loses its second record behind the store's back: the walk cannot read it.
    const std::string table = dir.Path("Files.dbf");
    // Reads the first 12 bytes of the table's header; bytes 8–9 and 10–11 are taken as
    // little-endian 16-bit values for the header length and the length of one record.
    unsigned char header[12] = {};
    std::ifstream(table, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
    const size_t header_length = header[8] | header[9] << 8;
    const size_t record_length = header[10] | header[11] << 8;
    // With header length H and record length R, the file is cut to H + R bytes. The first record
    // ("A.TXT") stays readable, but the second is gone while the catalogue opened above still
    // lists it.
    std::filesystem::resize_file(table, header_length + record_length);
    WorkAreaDataSet files(catalogue.DiskFiles("Photos"));
    files.First();
    ASSERT_FALSE(files.Eof());
    EXPECT_EQ(files.Text("FILENAME"), "A.TXT");
    EXPECT_TRUE(files.status().ok());
    // The second record cannot be read, so this Next both sets Eof and turns the status to
    // failing.
    files.Next();
    EXPECT_TRUE(files.Eof());
    EXPECT_FALSE(files.status().ok());
    files.Next();  // a failed walk stays failed
    EXPECT_FALSE(files.status().ok());
    files.First();  // and a new walk starts afresh
    EXPECT_TRUE(files.status().ok());
    catalogue.Close();
}

}  // namespace
}  // namespace zenolt::labels
