/*
 * Tests TDiskScan::CatalogueDisk end to end, from a directory tree or fake file system on one side
 * to the Files and disk records that TDataModule1 reads back on the other. The fixture creates
 * empty tables in a temporary install directory and pins the time zone to UTC, so stored dates are
 * fixed. Each test builds a disk, runs Scan with a request from Request, and compares the records
 * returned by Rows or ListDisks. The expected rows pin the record order, name casing, attributes,
 * the way archive entries are recorded and the order of steps around failures.
 */
#include "catalog/DiskScan.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "catalog/ImageFileSystem.h"
#include "icons/TIcon.h"
#include "platform/FakeFileSystem.h"
#include "store/Catalogue.h"
#include "store/CatalogueLock.h"
#include "tests/catalog/RecordingMessages.h"
#include "tests/catalog/TempTree.h"
#include "tests/catalog/ZipFixture.h"

namespace zenolt {
namespace {

// One Files record as the tests compare it; size and date as text so "empty" shows.
struct Row {
    std::string filename;
    std::string subdir;
    // Tree depth: the root and files directly under it are 1, a subdirectory and its files one
    // more.
    int indent;
    // One-based position of the record in walk order, restarting at 1 for each catalogued disk.
    int treepos;
    std::string type;
    // DOS-style attribute bits as the expected rows use them: 16 for a directory, 32 for an
    // ordinary file, 33 once the read-only bit is added.
    int attr;
    std::string size;
    std::string date;
    std::string comments;

    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.filename << " | " << r.subdir << " | " << r.indent << " | " << r.treepos
        << " | " << r.type << " | " << r.attr << " | " << r.size << " | " << r.date << " | "
        << r.comments << "}";
}

// 2009-02-13 23:31:30 UTC: the same calendar day in UTC and the zone the tests fix.
constexpr int64_t kMtime = 1234567890;
// The high half packs 1999-12-31 in the DOS date layout (years since 1980 from bit 9, month from
// bit 5, day in the low bits); the low half 0x6000 puts hour 12 in bits 11 to 15. The expected row
// "19991231" depends on this.
constexpr uint32_t kZipDateTime = (uint32_t((1999 - 1980) << 9 | 12 << 5 | 31) << 16) | 0x6000;

class DiskScanTest : public testing::Test {
protected:
    // TZ is set and tzset called before anything is catalogued, so timestamps turn into the same
    // calendar dates on any host.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        data_dir_ = install_.Path("data/");
        std::filesystem::create_directories(data_dir_);
        ASSERT_TRUE(TDataModule1::CreateEmptyTables(data_dir_).ok());
        data_.SetPathParameter(data_dir_);
        // Fake free space is set so the stored value must keep all 64 bits.
        drives_.free_space = int64_t(5) << 32;  // past 32 bits
    }

    // Defaults every test starts from: archives are opened and the disk is a floppy. Tests
    // override single fields.
    CatalogueRequest Request(const std::string& root, const std::string& title = "Disk One") {
        CatalogueRequest r;
        r.root = root;
        r.title = title;
        r.comment = "A comment";
        r.box = "Box 1";
        r.memo = "memo text";
        r.include_archives = true;
        r.disk_kind = dkFloppy;
        return r;
    }

    // A new TDiskScan is built per call. Without an explicit fs it walks the real file system.
    CatalogueResult Scan(const CatalogueRequest& request, FileSystem& fs = DefaultFileSystem()) {
        TDiskScan scan(data_, messages_, drives_, clock_, fs);
        return scan.CatalogueDisk(request);
    }

    // Reads one disk's file records in table order. Size and date become "" when absent, so a
    // missing value differs from "0". The reader is closed before returning so later scans can
    // write.
    std::vector<Row> Rows(const std::string& title) {
        std::vector<Row> rows;
        CatalogueReader catalogue = data_.Read();
        for (TableCursor f = catalogue.DiskFiles(title); !f.Eof(); f.Next()) {
            const FileRecord r = f.File();
            rows.push_back(Row{r.filename, r.subdirectory, r.indentlevel, int(r.treeposition),
                               r.type, r.attr, r.size ? std::to_string(*r.size) : "",
                               r.datetime.IsEmpty() ? "" : r.datetime.ToField(), r.comments});
        }
        catalogue.Close();
        return rows;
    }

    TempTree install_;
    std::string data_dir_;
    TDataModule1 data_;
    RecordingMessages messages_;
    FakeDriveService drives_;
    // Entry and update dates of stored disks come from this clock, not from the host's time.
    FakeClock clock_{1700000000};  // "today" is 2023-11-14
};

// The expected rows show the walk order: the root record, then that directory's files sorted by
// name, each archive followed directly by its entries, then each subdirectory recursively. Files
// get their first letter upper-cased and the rest lower-cased. The type is the lower-cased
// extension cut to four characters, so HTML5 gives html. File rows carry the upper-cased directory
// path, while directory rows carry their parent's path as named.
TEST_F(DiskScanTest, RecordsOfASmallDiskFieldByField) {
    TempTree disk;
    disk.File("README.TXT", "hello");
    disk.File("noext", "");
    disk.File("Docs/Report.Final.HTML5", std::string(70, 'x'));
    disk.File("Docs/Sub/PICTURE.JPEG", "jpg");
    disk.File("Docs/ARCH.ZIP", MakeZip({{"ONE.TXT", "1", kZipDateTime, 0x21, "first"},
                                        {"Zero.Dat", "22", 0, 0x20, ""}}));  // an all-zero date
    disk.Dir("Empty");
    for (const char* f : {"README.TXT", "noext", "Docs/Report.Final.HTML5", "Docs/Sub/PICTURE.JPEG",
                          "Docs/ARCH.ZIP"}) {
        disk.SetMtime(f, kMtime);
    }
    // Read-only permission is expected to turn up as attr 33 on the Noext row.
    chmod(disk.Path("noext").c_str(), 0444);
    // The zip's size is taken after it is written, because the byte count depends on MakeZip.
    const std::string zip_size =
        std::to_string(std::filesystem::file_size(disk.Path("Docs/ARCH.ZIP")));

    ASSERT_EQ(Scan(Request(disk.root())), CatalogueResult::kCatalogued);
    const std::vector<Row> expected = {
        {"\\", "\\", 1, 1, "Sub", 16, "", "", ""},
        {"Noext", "\\", 1, 2, "", 33, "0", "20090213", ""},
        {"Readme.txt", "\\", 1, 3, "txt", 32, "5", "20090213", ""},
        {"\\Docs", "\\", 2, 4, "Sub", 16, "", "", ""},
        {"Arch.zip", "\\DOCS\\", 2, 5, "zip", 32, zip_size, "20090213", ""},
        {"One.txt", "\\", 1, 6, "txt", 0x21, "1", "19991231", "Archived within Arch.zip first"},
        {"Zero.dat", "\\", 1, 7, "dat", 0x20, "2", "", "Archived within Arch.zip"},
        {"Report.final.html5", "\\DOCS\\", 2, 8, "html", 32, "70", "20090213", ""},
        {"\\Sub", "\\Docs\\", 3, 9, "Sub", 16, "", "", ""},
        {"Picture.jpeg", "\\DOCS\\SUB\\", 3, 10, "jpeg", 32, "3", "20090213", ""},
        {"\\Empty", "\\", 2, 11, "Sub", 16, "", "", ""},
    };
    // Archive entries sit at indent 1 under "\\" whatever the archive's depth. The comment field
    // is "Archived within" plus the archive's name and any entry comment. An all-zero zip date
    // stores no date.
    EXPECT_EQ(Rows("Disk One"), expected);

    const std::vector<DiskSummary> disks = data_.ListDisks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].diskname, "Disk One");
    EXPECT_EQ(disks[0].boxname, "Box 1");
    EXPECT_EQ(disks[0].comment, "A comment");
    EXPECT_EQ(disks[0].freespace, int64_t(5) << 32);
    // Both dates come from the fake clock, 1700000000 seconds being 2023-11-14 UTC.
    EXPECT_EQ(disks[0].entrydate, (DbfDate{2023, 11, 14}));
    EXPECT_EQ(disks[0].updatedate, (DbfDate{2023, 11, 14}));
    EXPECT_EQ(disks[0].disktype, dkFloppy);
    EXPECT_TRUE(messages_.shown.empty());
    // The scan must close the catalogue before it returns.
    EXPECT_FALSE(data_.IsOpen());
}

TEST_F(DiskScanTest, WalkingModes) {
    TempTree disk;
    disk.File("a.zip", MakeZip({{"IN.TXT", "x", kZipDateTime, 0x20, ""}}));
    disk.File("Dir/b.txt");
    struct Case {
        bool subdirs_only;
        bool archives;
        std::vector<std::string> names;
    };
    // Each case gets its own title, so disks catalogued by earlier cases stay apart from later
    // ones.
    const Case cases[] = {
        {false, true, {"\\", "A.zip", "In.txt", "\\Dir", "B.txt"}},
        {false, false, {"\\", "A.zip", "\\Dir", "B.txt"}},
        {true, true, {"\\", "\\Dir"}},  // no files, archives not opened
    };
    int n = 0;
    for (const Case& c : cases) {
        CatalogueRequest request = Request(disk.root(), "Mode " + std::to_string(n++));
        request.subdirs_only = c.subdirs_only;
        request.include_archives = c.archives;
        Scan(request);
        std::vector<std::string> names;
        for (const Row& row : Rows(request.title)) names.push_back(row.filename);
        EXPECT_EQ(names, c.names) << request.title;
    }
}

TEST_F(DiskScanTest, EmptyDiskPlaceholderCommentAndUnknownFreeSpace) {
    TempTree disk;
    // A free space of -1 stands for an unknown amount and must be stored unchanged.
    drives_.free_space = -1;
    CatalogueRequest request = Request(disk.root());
    // This text is expected to be stored as an empty comment, as the check below shows.
    request.comment = "Disk Comments";
    request.disk_kind = dkCDRom;
    Scan(request);
    EXPECT_EQ(Rows("Disk One"), (std::vector<Row>{{"\\", "\\", 1, 1, "Sub", 16, "", "", ""}}));
    const std::vector<DiskSummary> disks = data_.ListDisks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].comment, "");
    EXPECT_EQ(disks[0].freespace, -1);
    EXPECT_EQ(disks[0].disktype, dkCDRom);
}

// The overwrite question must come before the title file is written and before any record changes.
// Only a yes replaces the disk.
TEST_F(DiskScanTest, OverwriteQuestionComesFirst) {
    TempTree disk;
    disk.File("one.txt");
    Scan(Request(disk.root()));
    // Added after the first scan, so it shows up only if the disk is catalogued again.
    disk.File("two.txt");

    // No: nothing changes, not even the title file.
    messages_.answers = {false};
    CatalogueRequest request = Request(disk.root());
    request.write_title = true;
    request.comment = "changed";
    EXPECT_EQ(Scan(request), CatalogueResult::kKept);
    EXPECT_EQ(messages_.asked, std::vector<std::string>{"Disk Title Exists, Overwrite?"});
    // Still the root and One.txt from the first scan.
    EXPECT_EQ(Rows("Disk One").size(), 2u);
    EXPECT_EQ(data_.ListDisks()[0].comment, "A comment");
    // With a no answer, the title file is never written.
    EXPECT_FALSE(std::filesystem::exists(disk.Path("Quenmar.lbl")));

    // Yes: replaced; numbering starts again; the new title file is listed as a root file.
    messages_.answers = {true};
    // One day later, so the replaced disk's entry date shows it was stored again.
    clock_.SetNow(1700000000 + 86400);
    EXPECT_EQ(Scan(request), CatalogueResult::kCatalogued);
    std::vector<std::string> names;
    std::vector<int> positions;
    for (const Row& row : Rows("Disk One")) {
        names.push_back(row.filename);
        positions.push_back(row.treepos);
    }
    // Quenmar.lbl is in the list, so the title file is written before the walk reads the root.
    EXPECT_EQ(names, (std::vector<std::string>{"\\", "One.txt", "Quenmar.lbl", "Two.txt"}));
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4}));
    const std::vector<DiskSummary> disks = data_.ListDisks();
    ASSERT_EQ(disks.size(), 1u);
    EXPECT_EQ(disks[0].comment, "changed");
    EXPECT_EQ(disks[0].entrydate, (DbfDate{2023, 11, 15}));
    // Four records in the whole table, so the first scan's records were deleted rather than kept
    // alongside.
    EXPECT_EQ(data_.FileCount(), 4u);
}

TEST_F(DiskScanTest, TitleWriteFailureStillCatalogues) {
    TempTree disk;
    // A directory under the title file's name makes writing the title fail, and the walk then
    // lists it like any other directory.
    disk.Dir("Quenmar.lbl");  // in the way of the title file
    CatalogueRequest request = Request(disk.root());
    request.write_title = true;
    EXPECT_EQ(Scan(request), CatalogueResult::kCatalogued);
    ASSERT_EQ(messages_.shown.size(), 1u);
    // The error is shown as a message, not thrown, and the scan goes on to catalogue.
    EXPECT_EQ(messages_.shown[0].rfind("Quenmar could not write title to disk.", 0), 0u);
    EXPECT_EQ(Rows("Disk One").size(), 2u);  // the root and the directory in the way
}

TEST_F(DiskScanTest, NothingMountedIsAnErrorBeforeAnythingIsStored) {
    // An empty root means no medium. It throws, and no disk record is left behind.
    EXPECT_THROW(Scan(Request("")), ZenoltError);
    EXPECT_TRUE(data_.ListDisks().empty());
}

// A root that cannot be read (refused, or a damaged medium) fails before anything is asked,
// deleted or stored: a stored disk of that title keeps all its records.
TEST_F(DiskScanTest, UnreadableRootChangesNothing) {
    TempTree good;
    good.File("one.txt");
    Scan(Request(good.root()));
    const std::vector<Row> stored = Rows("Disk One");
    struct Case {
        const char* name;
        // Pointer to the FakeFileSystem member that marks a path as faulty, so both faults run
        // through one loop body.
        void (FakeFileSystem::*fault)(const std::string&);
        const char* reason;
    };
    for (const Case& c : {Case{"refused", &FakeFileSystem::SetUnreadable, "Permission denied"},
                          Case{"damaged", &FakeFileSystem::SetFailing, "Input/output error"}}) {
        SCOPED_TRACE(c.name);
        FakeFileSystem fs;
        fs.AddFile("/bad/a.txt", 1, kMtime);
        (fs.*c.fault)("/bad");
        // A yes is queued on purpose, so an overwrite question, if one were asked, would go ahead.
        // The empty asked list afterwards proves the check runs first.
        messages_.answers = {true};
        try {
            Scan(Request("/bad"), fs);
            ADD_FAILURE() << "no error";
        } catch (const ZenoltError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("Cannot read the disk at /bad/: ", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
        EXPECT_TRUE(messages_.asked.empty());
        EXPECT_EQ(Rows("Disk One"), stored);
        EXPECT_EQ(data_.ListDisks().size(), 1u);
    }
}

// A directory that cannot be listed for a reason other than a refused permission fails the
// scan, naming it, after the walk; what was stored stays. A refused one is skipped silently.
TEST_F(DiskScanTest, ReadErrorInsideTheWalkFailsTheScan) {
    FakeFileSystem fs;
    fs.AddFile("/disk/a.txt", 1, kMtime);
    fs.AddFile("/disk/Bad/lost.txt", 1, kMtime);
    fs.AddFile("/disk/Locked/secret.txt", 1, kMtime);
    fs.AddFile("/disk/Zed/z.txt", 1, kMtime);
    fs.SetUnreadable("/disk/Locked");
    // A directory whose listing is refused is left out without any message, and the scan still
    // succeeds. A separate title keeps this disk apart from the one checked below.
    EXPECT_EQ(Scan(Request("/disk", "Refused only"), fs), CatalogueResult::kCatalogued);

    // The same fs is reused, so Locked stays refused while Bad now fails to list.
    fs.SetFailing("/disk/Bad");
    try {
        Scan(Request("/disk"), fs);
        FAIL() << "no error";
    } catch (const ZenoltError& e) {
        EXPECT_STREQ(e.what(),
                     "Could not read the directory /disk/Bad/: cannot list directory: "
                     "Input/output error");
    }
    // The error path also closes the catalogue.
    EXPECT_FALSE(data_.IsOpen());
    std::vector<std::string> names;
    for (const Row& row : Rows("Disk One")) names.push_back(row.filename);
    // Bad's own record and the directories after it are present, so the walk finishes before the
    // error is thrown. Locked is listed but secret.txt is not.
    EXPECT_EQ(names,
              (std::vector<std::string>{"\\", "A.txt", "\\Bad", "\\Locked", "\\Zed", "Z.txt"}));
}

// Names that are not valid UTF-8 are stored as UTF-8: valid sequences kept, each stray byte as
// its Windows-1252 character (0xE9 e-acute, 0xFF y-diaeresis, 0xFE thorn).
TEST_F(DiskScanTest, NamesThatAreNotUtf8AreStoredAsUtf8) {
    FakeFileSystem fs;
    // Raw bytes in the path: 0xE9 and 0xE0 on their own are not valid UTF-8, while the second name
    // mixes a valid sequence with a stray 0xFF.
    fs.AddFile("/disk/d\xe9j\xe0/bad\xff\xfename.t\xe9t", 1, kMtime);
    fs.AddFile("/disk/d\xe9j\xe0/ok\xc3\xa9\xff.txt", 1, kMtime);
    Scan(Request("/disk"), fs);
    std::vector<std::string> names, subdirs, types;
    for (const Row& row : Rows("Disk One")) {
        names.push_back(row.filename);
        subdirs.push_back(row.subdir);
        types.push_back(row.type);
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"\\", "\\D\u00e9j\u00e0", "Bad\u00ff\u00fename.t\u00e9t",
                                        "Ok\u00e9\u00ff.txt"}));
    // Upper-casing for the file rows' path changes only ASCII letters: d and j become D and J,
    // while é and à stay as they are.
    EXPECT_EQ(subdirs,
              (std::vector<std::string>{"\\", "\\", "\\D\u00e9J\u00e0\\", "\\D\u00e9J\u00e0\\"}));
    EXPECT_EQ(types[2], "t\u00e9t");
}

// Entries marked hidden or system are not recorded, and neither is anything under a hidden
// directory. Read-only plus archive still gives 33.
TEST_F(DiskScanTest, HiddenAndSystemFilesOfAFatMediumAreLeftOut) {
    FakeFileSystem fs;
    fs.AddFile("/fat/IO.SYS", 100, kMtime, kAttrSystem | kAttrHidden | kAttrReadOnly);
    fs.AddFile("/fat/MSDOS.SYS", 100, kMtime, kAttrSystem);
    fs.AddFile("/fat/SECRET.TXT", 100, kMtime, kAttrHidden | kAttrArchive);
    fs.AddFile("/fat/COMMAND.COM", 54645, kMtime, kAttrArchive | kAttrReadOnly);
    fs.AddDir("/fat/RECYCLED", kAttrDirectory | kAttrHidden | kAttrSystem);
    fs.AddFile("/fat/RECYCLED/INFO2", 1, kMtime);
    // 6 GiB, so the stored size 6442450944 shows sizes keep 64 bits.
    fs.AddFile("/fat/BIG.BIN", int64_t(6) << 30, kMtime);  // beyond 32 bits
    Scan(Request("/fat/"), fs);
    EXPECT_EQ(Rows("Disk One"),
              (std::vector<Row>{{"\\", "\\", 1, 1, "Sub", 16, "", "", ""},
                                {"Big.bin", "\\", 1, 2, "bin", 32, "6442450944", "20090213", ""},
                                {"Command.com", "\\", 1, 3, "com", 33, "54645", "20090213", ""}}));
}

TEST_F(DiskScanTest, DatesOutsideTheDosRangeAreStored) {
    TempTree disk;
    disk.File("old.txt");
    disk.File("future.txt");
    disk.SetMtime("old.txt", 86400 * 365);    // 1971
    disk.SetMtime("future.txt", 4200000000);  // 2103
    Scan(Request(disk.root()));
    const std::vector<Row> rows = Rows("Disk One");
    ASSERT_EQ(rows.size(), 3u);
    // Rows are sorted by name, so Future.txt comes before Old.txt.
    EXPECT_EQ(rows[1].date, "21030204");
    EXPECT_EQ(rows[2].date, "19710101");
}

TEST_F(DiskScanTest, LabelIconBecomesTheDiskBitmap) {
    TempTree disk;
    std::ifstream in(std::string(ZENOLT_RESOURCES_DIR) + "/icons/floppy.ico", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The test reads a real icon from the resource directory, so it also depends on that file
    // being present.
    const TIcon icon = TIcon::FromFileBytes(bytes);
    const TIcon default_icon = TIcon::Default();
    CatalogueRequest request = Request(disk.root());
    request.icon = &icon;
    Scan(request);
    request.title = "Default";
    request.icon = &default_icon;  // the two-colour default does not convert
    Scan(request);
    CatalogueReader catalogue = data_.Read();
    ASSERT_TRUE(catalogue.Disk("Disk One"));
    // The converted bitmap of this icon is expected to be 630 bytes.
    EXPECT_EQ(catalogue.Disk("Disk One")->graphic.size(), 630u);
    ASSERT_TRUE(catalogue.Disk("Default"));
    // An icon that does not convert leaves the graphic empty instead of failing the scan.
    EXPECT_TRUE(catalogue.Disk("Default")->graphic.empty());
    catalogue.Close();
}

// A clock whose steady time moves 30 ms each time it is read.
class TickingClock : public FakeClock {
public:
    // Each call moves time forward, so the scanner's throttling can be driven without real
    // waiting.
    std::chrono::steady_clock::time_point Steady() const override {
        ticks_ += std::chrono::milliseconds(30);
        return std::chrono::steady_clock::time_point{} + ticks_;
    }

private:
    // Mutable because Steady is const and still has to advance the fake time.
    mutable std::chrono::milliseconds ticks_{0};
};

TEST_F(DiskScanTest, ProgressAtMostEveryHundredMilliseconds) {
    TempTree disk;
    // 40 files spread over d0 to d3. With the root and four directories that makes 45 entries.
    for (int i = 0; i < 40; ++i) disk.File("d" + std::to_string(i % 4) + "/f" + std::to_string(i));
    TickingClock clock;
    std::vector<ScanProgress> reports;
    std::vector<std::chrono::steady_clock::time_point> times;
    TDiskScan scan(data_, messages_, drives_, clock);
    scan.SetObserver([&](const ScanProgress& p) {
        reports.push_back(p);
        // The qualified call skips the override, so recording the time does not move the clock the
        // scanner reads.
        times.push_back(clock.FakeClock::Steady());
    });
    scan.CatalogueDisk(Request(disk.root()));
    ASSERT_GE(reports.size(), 5u);
    EXPECT_LE(reports.size(), 20u);  // 45 entries at 30 ms each: about one report in four
    for (size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].entries, reports[i - 1].entries);
    }
    EXPECT_EQ(reports.back().entries, 45u);  // the last report gives the total
    // The second report names a directory inside the disk being scanned.
    EXPECT_EQ(reports[1].dir.rfind(disk.root(), 0), 0u);
}

// During the walk the lock's note says what is catalogued, renewed about once a second (not per
// record); it goes with the lock.
TEST_F(DiskScanTest, LockNoteSaysWhatIsCatalogued) {
    // 1200 files in three directories, so the count passes 1,000 and the note must group digits.
    TempTree disk;
    for (int i = 0; i < 1200; ++i)
        disk.File("d" + std::to_string(i % 3) + "/f" + std::to_string(i));
    TickingClock clock;  // 30 ms a progress report: a note every 34 records or so
    std::vector<std::string> notes;
    // The holder name set here starts each note the scanner writes.
    data_.SetHolderName("zenolt catalog (process 7)");
    TDiskScan scan(data_, messages_, drives_, clock);
    scan.SetObserver([&](const ScanProgress&) {
        const std::string note = CatalogueLock::ReadNote(data_dir_);
        // Only changes are kept, so the number of notes counts renewals, not progress reports.
        if (notes.empty() || notes.back() != note) notes.push_back(note);
    });
    scan.CatalogueDisk(Request(disk.root(), "Backup 3"));
    ASSERT_GE(notes.size(), 10u);
    EXPECT_LE(notes.size(), 50u);
    EXPECT_EQ(notes[0], "");  // nothing in the first second
    EXPECT_EQ(notes[1].rfind("zenolt catalog (process 7) is cataloguing \"Backup 3\", ", 0), 0u)
        << notes[1];
    EXPECT_TRUE(notes.back().ends_with(" entries so far")) << notes.back();
    // 1000 and more are grouped: "1,000"
    const auto grouped = [](const std::string& n) {
        // The check is true when the count after the title has the form 1,ddd, which proves
        // thousands are grouped with a comma.
        const std::string tail = " entries so far";
        const std::string lead = "\", 1,";
        const size_t at = n.find(lead);
        if (at == std::string::npos || !n.ends_with(tail)) return false;
        const size_t from = at + lead.size();
        const std::string digits = n.substr(from, n.size() - tail.size() - from);
        return digits.size() == 3 && std::all_of(digits.begin(), digits.end(), ::isdigit);
    };
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), grouped));
    // After the scan no note can be read, and its file is gone.
    EXPECT_EQ(CatalogueLock::ReadNote(data_dir_), "");
    EXPECT_FALSE(std::filesystem::exists(data_dir_ + CatalogueLock::kNoteFileName));
}

TEST_F(DiskScanTest, ErrorDuringTheWalkKeepsWhatWasStoredAndClosesTheCatalogue) {
    TempTree disk;
    for (int i = 0; i < 20; ++i) disk.File("f" + std::to_string(i));
    TickingClock clock;
    TDiskScan scan(data_, messages_, drives_, clock);
    scan.SetObserver([](const ScanProgress& p) {
        // Throwing from the observer stands in for the medium failing partway through the walk.
        if (p.entries >= 5) throw ZenoltError(Status::IoError("medium removed"));
    });
    try {
        scan.CatalogueDisk(Request(disk.root()));
        FAIL() << "no error";
    } catch (const ZenoltError& e) {
        // The error comes out of CatalogueDisk unchanged.
        EXPECT_STREQ(e.what(), "medium removed");
    }
    EXPECT_FALSE(data_.IsOpen());
    EXPECT_EQ(data_.ListDisks().size(), 1u);  // the disk record was stored before the walk
    const size_t stored = Rows("Disk One").size();
    EXPECT_GE(stored, 5u);
    // At least the records up to the fifth report, and fewer than the 21 a finished walk would
    // give.
    EXPECT_LT(stored, 21u);
}

// What a kill during the walk leaves (the files as the system holds them, copied mid-walk)
// opens with the disk listed and the file records stored so far under it.
TEST_F(DiskScanTest, DiskRecordIsStoredBeforeTheWalk) {
    TempTree disk;
    for (int i = 0; i < 20; ++i) disk.File("f" + std::to_string(i));
    TickingClock clock;
    TDiskScan scan(data_, messages_, drives_, clock);
    // The table files are copied in place while the scan still holds them open, which mimics a
    // process killed mid-walk.
    TempTree snapshot;
    bool copied = false;
    scan.SetObserver([&](const ScanProgress& p) {
        if (copied || p.entries < 5) return;
        // Only the table, index and memo files (.dbf, .cdx, .fpt) are copied. The lock and note
        // files are left out.
        for (const auto& entry : std::filesystem::directory_iterator(data_dir_)) {
            if (entry.path().extension() == ".dbf" || entry.path().extension() == ".cdx" ||
                entry.path().extension() == ".fpt")
                std::filesystem::copy_file(entry.path(),
                                           snapshot.Path(entry.path().filename().string()));
        }
        copied = true;
    });
    scan.CatalogueDisk(Request(disk.root()));
    ASSERT_TRUE(copied);

    TDataModule1 killed;
    killed.SetPathParameter(snapshot.root());
    // Write() opens the copies for writing, repairing what the kill left, and CheckIndexes then
    // verifies the indexes of those copies.
    CatalogueWriter catalogue = killed.Write();  // repairs what the kill left
    catalogue.CheckIndexes();
    ASSERT_TRUE(catalogue.Disk("Disk One").has_value());
    EXPECT_EQ(catalogue.Disks().size(), 1u);
    // The file records that reached the table (the writer buffers some) belong to it.
    for (TableCursor f = catalogue.AllFiles(); !f.Eof(); f.Next())
        EXPECT_EQ(f.Text(FileColumn::kDiskName), "Disk One");
    catalogue.Close();
}

// A flat directory that is very large. The files are made with openat on one directory descriptor,
// and the count includes the root record.
TEST_F(DiskScanTest, HundredThousandFilesInOneDirectory) {
    TempTree disk;
    const int dir = open(disk.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir, 0);
    constexpr int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
        const int fd =
            openat(dir, ("file" + std::to_string(i) + ".dat").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    close(dir);
    Scan(Request(disk.root()));
    EXPECT_EQ(data_.FileCount(), uint32_t(kFiles + 1));
}

TEST_F(DiskScanTest, TwoThousandLevelsDeep) {
    TempTree disk;
    int fd = open(disk.root().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Each level is opened relative to the one above, so the path never grows past system limits
    // while building 2000 nested directories.
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(mkdirat(fd, "a", 0755), 0);
        const int next = openat(fd, "a", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    close(openat(fd, "leaf.txt", O_WRONLY | O_CREAT, 0644));
    close(fd);
    Scan(Request(disk.root()));
    // 2000 directories, the leaf and the root.
    EXPECT_EQ(data_.FileCount(), 2002u);
    CatalogueReader catalogue = data_.Read();
    const std::optional<FileRecord> f = catalogue.FileAt(2002);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->filename, "Leaf.txt");
    // The root is indent 1 and the first a is 2, so the 2000th a and the leaf inside it are at
    // 2001.
    EXPECT_EQ(f->indentlevel, 2001);
    EXPECT_EQ(f->treeposition, 2002);
    // The directory path is longer than SUBDIRECTO holds: cut by the field.
    EXPECT_EQ(f->subdirectory.substr(0, 6), "\\A\\A\\A");
    catalogue.Close();
}

// Runs a shell command in dir; the fixtures of the later archive formats come from real tools.
void RunIn(const std::string& dir, const std::string& command) {
    // The directory is put in single quotes, so a path containing a quote would break the command.
    const std::string line = "cd '" + dir + "' && " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// In tar archives entries keep their whole path with slashes. Only the first letter is changed in
// case. A directory entry has no type, attr 16 and size 0.
TEST_F(DiskScanTest, LaterArchiveFormatsKeepWholePaths) {
    TempTree work;
    // A name past FILENAME's 254 bytes, with a two-byte character across the cut.
    const std::string long_name =
        std::string(100, 'n') + "/" + std::string(152, 'm') + "\xC3\xA9" + "tail.txt";
    // The chapter name and Docs get kMtime, so the tar headers carry the expected date.
    work.File("Docs/a chapter with a long name.txt", "chapter");
    work.File(long_name, "x");
    work.SetMtime("Docs/a chapter with a long name.txt", kMtime);
    work.SetMtime("Docs", kMtime);
    TempTree disk;
    // GNU format stores names longer than 100 bytes, which the long name needs.
    RunIn(work.root(), "tar --format=gnu -cf '" + disk.Path("Files.tar") + "' Docs '" +
                           std::string(100, 'n') + "'");
    disk.SetMtime("Files.tar", kMtime);
    ASSERT_EQ(Scan(Request(disk.root())), CatalogueResult::kCatalogued);
    const std::vector<Row> rows = Rows("Disk One");
    // The root, the tar, Docs/, the chapter, the 100-n directory and the long file. Row 4 is not
    // checked.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].filename, "Files.tar");
    // The tar entries sit at indent 1 under "\\", the same as zip entries.
    EXPECT_EQ(rows[2],
              (Row{"Docs/", "\\", 1, 3, "", 16, "0", "20090213", "Archived within Files.tar"}));
    EXPECT_EQ(rows[3], (Row{"Docs/a chapter with a long name.txt", "\\", 1, 4, "txt", 32, "7",
                            "20090213", "Archived within Files.tar"}));
    // Cut before the two-byte character that would end at byte 255.
    EXPECT_EQ(rows[5].filename,
              std::string(1, 'N') + std::string(99, 'n') + "/" + std::string(152, 'm'));
    EXPECT_TRUE(messages_.shown.empty());
}

// A compressed archive is listed only when it fits compressed_limit, and a limit of 0 leaves its
// entries out. A plain tar's entries are always listed.
TEST_F(DiskScanTest, CompressedTarOverTheLimitIsNotListed) {
    TempTree disk;
    disk.File("src/one.txt", "1");
    // src is removed afterwards, so the disk holds only the two archives.
    RunIn(disk.root(),
          "tar -C src -czf packed.tar.gz one.txt && tar -C src -cf plain.tar one.txt"
          " && rm -r src");
    for (const auto& [limit, packed_entries] :
         {std::pair{uint64_t(0), 0}, {uint64_t(1) << 20, 1}}) {
        SCOPED_TRACE(limit);
        CatalogueRequest request = Request(disk.root(), "Limit " + std::to_string(limit));
        request.archive_limits.compressed_limit = limit;
        Scan(request);
        std::vector<std::string> names;
        for (const Row& r : Rows(request.title)) names.push_back(r.filename);
        std::vector<std::string> expected = {"\\", "Packed.tar.gz"};
        if (packed_entries) expected.push_back("One.txt");
        expected.insert(expected.end(), {"Plain.tar", "One.txt"});  // a plain tar is no cost
        EXPECT_EQ(names, expected);
    }
}

TEST_F(DiskScanTest, DiskImageGivesTheRecordsOfItsSourceDirectory) {
    // What the image was made from, catalogued as a disk, and the image catalogued through its
    // own file system: the same records in the same order, archives inside included (the
    // walker leaves the hidden file out in both).
    TempTree disk;
    disk.File("README.TXT", "hello");
    disk.File(".hidden", "h");
    disk.File("caf\xC3\xA9 au lait.txt", "utf-8 name, longer than 12");
    disk.File("Docs/Sub/deep.txt", "deep");
    disk.File("Docs/B.ZIP", MakeZip({{"ONE.TXT", "1", kZipDateTime, 0x20, "c"}}));
    disk.File("Docs/Sub/inner.txt", "inner");
    disk.Dir("Empty");
    RunIn(disk.root(),
          "tar -cf Docs/Sub/t.tar README.TXT Docs/Sub/deep.txt && "
          "ln -s README.TXT link.txt && chmod 0444 Docs/Sub/inner.txt");
    for (const char* f : {"README.TXT", ".hidden", "caf\xC3\xA9 au lait.txt", "Docs/Sub/deep.txt",
                          "Docs/B.ZIP", "Docs/Sub/inner.txt", "Docs/Sub/t.tar", "link.txt"}) {
        disk.SetMtime(f, kMtime);
    }
    TempTree out;
    // The ISO is built with Rock Ridge (-R) and Joliet (-J) names and the label IMAGE LABEL,
    // written outside the disk tree so that it does not end up in the image.
    RunIn(disk.root(),
          "genisoimage -quiet -R -J -V 'IMAGE LABEL' -o '" + out.Path("d.iso") + "' . 2>/dev/null");
    ASSERT_EQ(Scan(Request(disk.root(), "Directory")), CatalogueResult::kCatalogued);

    std::unique_ptr<ImageFileSystem> image = ImageFileSystem::Open(out.Path("d.iso"));
    EXPECT_EQ(image->volume_label(), "IMAGE LABEL");
    CatalogueRequest request = Request("/", "Image");
    // The free space stored for an image comes from the request instead of from the drive service.
    request.free_space = 0;
    ASSERT_EQ(Scan(request, *image), CatalogueResult::kCatalogued);

    const std::vector<Row> from_dir = Rows("Directory");
    // Fourteen rows, covering the symlink, the read-only file, the nested tar and the zip's entry,
    // with .hidden left out.
    EXPECT_EQ(from_dir.size(), 14u) << testing::PrintToString(from_dir);
    EXPECT_EQ(Rows("Image"), from_dir);
    // The second listed disk stores the 0 given in the request.
    EXPECT_EQ(data_.ListDisks()[1].freespace, 0);
    EXPECT_TRUE(messages_.shown.empty());
}

}  // namespace
}  // namespace zenolt
