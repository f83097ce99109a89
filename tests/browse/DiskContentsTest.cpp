// A disk's records put back into folders and entries, its CSV export, and the find bar's size
// parsing.

#include <gtest/gtest.h>

#include <sstream>

#include "browse/CatalogueWindow.h"
#include "browse/DiskContents.h"
#include "browse/DiskExport.h"
#include "browse/EntryFinder.h"
#include "platform/Text.h"
#include "tests/browse/BrowseFixture.h"

namespace zenolt::browse {
namespace {

// Numbers the records from 1 in list order, like record numbers. In BackupRecords, number 1 is the
// root's own record and 9 is Docs\Old\Readme.txt.
DiskContents Build(const std::vector<FileRecord>& records) {
    DiskContents contents;
    uint32_t recno = 0;
    for (const FileRecord& r : records) contents.Add(++recno, r);
    return contents;
}

// Maps entry numbers to their names.
std::vector<std::string> Names(const DiskContents& c, const std::vector<int>& entries) {
    std::vector<std::string> names;
    for (int e : entries) names.push_back(c.entries()[size_t(e)].name);
    return names;
}

TEST(DiskContents, FoldersFilesAndArchiveEntriesFindTheirPlace) {
    const DiskContents c = Build(BackupRecords());
    ASSERT_EQ(c.folders().size(), 3u);  // root, Docs, Old
    // Inner.txt and Photo.jpg are stored under "\" but their comments name Old.zip, so they leave
    // the root and go inside that archive.
    EXPECT_EQ(Names(c, c.root().entries), (std::vector<std::string>{"Readme.txt", "Docs"}));
    const DiskFolder& docs = c.folders()[1];
    EXPECT_EQ(docs.path, "\\Docs\\");
    // The files' folder is stored upper-cased as "\DOCS\", yet they land in Docs, whose path keeps
    // the folder record's own case. Old comes last because its record comes after the files.
    EXPECT_EQ(Names(c, docs.entries), (std::vector<std::string>{"Letter.odt", "Old.zip", "Old"}));
    EXPECT_EQ(c.folders()[2].path, "\\Docs\\Old\\");
    EXPECT_EQ(Names(c, c.folders()[2].entries), (std::vector<std::string>{"Readme.txt"}));

    const int zip = docs.entries[1];
    EXPECT_EQ(Names(c, c.entries()[size_t(zip)].inside),
              (std::vector<std::string>{"Inner.txt", "Photo.jpg"}));
    const int inner = c.entries()[size_t(zip)].inside[0];
    EXPECT_TRUE(c.entries()[size_t(inner)].IsArchived());
    EXPECT_EQ(c.PathOf(inner), "\\Docs\\Old.zip\\Inner.txt");
    // A folder entry's path has no trailing backslash.
    EXPECT_EQ(c.PathOf(docs.entries[2]), "\\Docs\\Old");
    EXPECT_EQ(c.EntryCount(), 8u);  // the root's own record is no entry
    EXPECT_EQ(c.EntryOfRecNo(9), c.folders()[2].entries[0]);
    // Record 1 is the root folder's own record, which is no entry, so no entry is found for it.
    EXPECT_EQ(c.EntryOfRecNo(1), -1);
}

TEST(DiskContents, OddRecordsStillLandSomewhereSensible) {
    const std::string d = "D";
    // The four segments make 1 + 4 × 11 = 45 bytes. Adding "EEEEEEEEEEEE1\" gives 59 bytes, cut to
    // 50, so both deep keys end after the fifth E and are equal.
    const std::string deep = "\\AAAAAAAAAA\\BBBBBBBBBB\\CCCCCCCCCC\\DDDDDDDDDD\\";
    const DiskContents c = Build({
        // An archive entry whose comment names another archive is a plain file.
        File(d, "\\", "A.zip", 10),
        File(d, "\\", "Stray.txt", 1, "Archived within B.zip "),
        // A file whose folder has no record goes to the root.
        File(d, "\\NOWHERE\\", "Lost.txt", 1),
        // Folders deep enough that SUBDIRECTO is cut (50 bytes): files still follow the
        // latest folder with that cut key.
        Folder(d, "\\Aaaaaaaaaa\\Bbbbbbbbbb\\Cccccccccc\\", "Dddddddddd"),
        Folder(d, deep.substr(0, deep.size() - 1) + "\\", "Eeeeeeeeeeee1"),
        File(d, std::string(CutUtf8ToBytes(deep + "EEEEEEEEEEEE1\\", 50)), "Deep1.txt", 1),
        Folder(d, deep.substr(0, deep.size() - 1) + "\\", "Eeeeeeeeeeee2"),
        File(d, std::string(CutUtf8ToBytes(deep + "EEEEEEEEEEEE2\\", 50)), "Deep2.txt", 1),
    });
    // Dddddddddd's parent path has no folder record, so like Lost.txt it goes to the root.
    EXPECT_EQ(Names(c, c.root().entries),
              (std::vector<std::string>{"A.zip", "Stray.txt", "Lost.txt", "Dddddddddd"}));
    // A.zip holds no entries because Stray.txt names B.zip.
    EXPECT_TRUE(c.entries()[0].inside.empty());
    // The folders are the root, Dddddddddd and the two E folders; the E folders' upper-cased
    // parent matches Dddddddddd.
    ASSERT_EQ(c.folders().size(), 4u);
    // Both deep folders cut to the same key: each file follows the folder just before it.
    EXPECT_EQ(Names(c, c.folders()[2].entries), (std::vector<std::string>{"Deep1.txt"}));
    EXPECT_EQ(Names(c, c.folders()[3].entries), (std::vector<std::string>{"Deep2.txt"}));
}

TEST(DiskExport, CsvQuotesWhatItMustAndNamesArchives) {
    CatalogueWithDisks fixture;
    {
        CatalogueWriter w = fixture.catalogue.Write();
        // A disk title and a file name holding a comma, quotes and a line break exercise every
        // quoting case.
        CatalogueWithDisks::Add(w, "Odd, \"quoted\"", "", 0,
                                {File("Odd, \"quoted\"", "\\", "Line\nbreak, \"q\".txt", 7)});
        w.Close();
    }
    CatalogueReader r = fixture.catalogue.Read();
    std::ostringstream backup, odd, none;
    EXPECT_TRUE(ExportDiskCsv(r, "Backup", backup));
    EXPECT_TRUE(ExportDiskCsv(r, "Odd, \"quoted\"", odd));
    // An unknown disk gives false.
    EXPECT_FALSE(ExportDiskCsv(r, "Nothing", none));
    r.Close();
    // Rows follow the walk order, with archive entries straight after their archive and their last
    // column giving its path. The root's own record has no row. Folders leave size and date empty,
    // and each row ends in CRLF.
    EXPECT_EQ(
        backup.str(),
        "path,name,size,date,attributes,disk,box,archive\r\n"
        "\\Readme.txt,Readme.txt,812,2023-04-05,A,Backup,Shelf,\r\n"
        "\\Docs,Docs,,,D,Backup,Shelf,\r\n"
        "\\Docs\\Letter.odt,Letter.odt,20480,2023-04-05,A,Backup,Shelf,\r\n"
        "\\Docs\\Old.zip,Old.zip,3145728,2023-04-05,A,Backup,Shelf,\r\n"
        "\\Docs\\Old.zip\\Inner.txt,Inner.txt,100,2023-04-05,A,Backup,Shelf,\\Docs\\Old.zip\r\n"
        "\\Docs\\Old.zip\\Photo.jpg,Photo.jpg,2000,2023-04-05,A,Backup,Shelf,\\Docs\\Old.zip\r\n"
        "\\Docs\\Old,Old,,,D,Backup,Shelf,\r\n"
        "\\Docs\\Old\\Readme.txt,Readme.txt,812,2023-04-05,A,Backup,Shelf,\r\n");
    // Fields holding a comma, a quote or a line break are wrapped in quotes with inner quotes
    // doubled, while fields needing none stay bare. The empty box gives an empty field.
    EXPECT_EQ(odd.str(),
              "path,name,size,date,attributes,disk,box,archive\r\n"
              "\"\\Line\nbreak, \"\"q\"\".txt\",\"Line\nbreak, \"\"q\"\".txt\",7,2023-04-05,A,"
              "\"Odd, \"\"quoted\"\"\",,\r\n");
}

TEST(ParseSize, TakesUnitsOfPowersOf1024) {
    struct Case {
        const char* text;
        bool ok;
        std::optional<int64_t> bytes;
    };
    // An empty text is valid and sets no limit. A unit may follow after a space, in either case. A
    // unit alone, a sign, a fraction and a number beyond int64 (20 digits) all fail and give no
    // value.
    const Case cases[] = {
        {"", true, std::nullopt},
        {"12", true, 12},
        {"2k", true, 2048},
        {"3M", true, 3 << 20},
        {"1 G", true, 1 << 30},
        {"K", false, std::nullopt},
        {"-1", false, std::nullopt},
        {"1.5M", false, std::nullopt},
        {"99999999999999999999", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = false;
        EXPECT_EQ(ParseSize(c.text, &ok), c.bytes);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(SizeWithUnits, ShowsTheUnitThatFits) {
    // Up to 1023 the value stays in bytes. 1536 is 1.5 × 1024, shown as "1.5 KB". 5 << 40 reaches
    // TB.
    EXPECT_EQ(SizeWithUnits(0), "0 B");
    EXPECT_EQ(SizeWithUnits(1023), "1023 B");
    EXPECT_EQ(SizeWithUnits(1536), "1.5 KB");
    EXPECT_EQ(SizeWithUnits(3 * 1024 * 1024), "3.0 MB");
    EXPECT_EQ(SizeWithUnits(int64_t(5) << 40), "5.0 TB");
}

}  // namespace
}  // namespace zenolt::browse
