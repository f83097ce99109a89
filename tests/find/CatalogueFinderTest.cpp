/*
 * These tests check CatalogueFinder against a small catalogue that SetUp writes and closes before
 * any search. The catalogue has two disks with folders, files, one entry the finder is expected to
 * place inside Arch.zip, one marked record, and one disk whose box changed after its files were
 * written. Every test runs twice, with the boolean parameter passed to the CatalogueFinder
 * constructor; the suite names these runs Index and Walk. Both runs must give identical results in
 * identical order. Found turns each match into "disk:path" so that whole result lists compare as
 * vectors, and each case also checks that Count agrees with the length of its list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "find/CatalogueFinder.h"
#include "store/Catalogue.h"
#include "tests/support/CatalogueFixture.h"

namespace zenolt::find {
namespace {

using test_support::CatalogueDir;
using test_support::MakeDisk;

// Attribute 16 marks a folder and gives it type "Sub", and anything else gets type "txt". Every
// record names "Shelf A" as its box, even when its disk's box is changed later.
FileRecord Entry(const std::string& disk, const std::string& folder, const std::string& name,
                 std::optional<int64_t> size, DbfDate date, int attr = 32,
                 const std::string& comments = "") {
    FileRecord r;
    r.diskname = disk;
    r.boxname = "Shelf A";
    r.subdirectory = folder;
    r.filename = name;
    r.size = size;
    r.datetime = date;
    r.attr = attr;
    r.type = attr & 16 ? "Sub" : "txt";
    r.comments = comments;
    return r;
}

FileRecord Folder(const std::string& disk, const std::string& parent, const std::string& name) {
    // A folder record has no size, no date and attribute 16, and its name starts with a backslash.
    // An empty name gives the disk's root, which is reported as "Photos:\".
    return Entry(disk, parent, "\\" + name, std::nullopt, {}, 16);
}

// Two disks: "Backup 1" (box moved from "Shelf A" to "Attic" after cataloguing, as the window's
// Move does: the file records keep the old box) and "Photos" (no box).
// Each case runs through the name index and through the plain walk of the table (the model).
class CatalogueFinderTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        catalogue_.SetDataDir(dir_.data());
        CatalogueWriter w = catalogue_.Write();
        w.AddDisk(MakeDisk("Backup 1", "Shelf A", "", 0, {2024, 1, 1}, {2024, 1, 1}, "", 2));
        w.AddDisk(MakeDisk("Photos", "", "", 0, {2024, 1, 1}, {2024, 1, 1}, "", 2));
        // Records are numbered in the order they are added, starting at 1. This puts Gone.txt at
        // record 9 and One.txt at record 5.
        const std::vector<FileRecord> rows = {
            Folder("Backup 1", "\\", ""),
            Folder("Backup 1", "\\", "Docs"),
            Entry("Backup 1", "\\DOCS\\", "Readme.txt", 100, {2024, 1, 10}),
            Entry("Backup 1", "\\DOCS\\", "Arch.zip", 5000, {2024, 2, 1}),
            Entry("Backup 1", "\\", "One.txt", 7, {1999, 12, 31}, 32,
                  "Archived within Arch.zip first"),
            Entry("Backup 1", "\\DOCS\\", "Say \"hi\".txt", 1, {2024, 1, 1}),
            Entry("Backup 1", "\\DOCS\\", "Tab\there.txt", 2, {2024, 1, 1}),
            Entry("Backup 1", "\\DOCS\\", "Äpfel.txt", 3000, {2023, 6, 30}),
            Entry("Backup 1", "\\DOCS\\", "Gone.txt", 4, {2024, 1, 1}),
            Entry("Backup 1", "\\DOCS\\", "Copy.bin", 10, {2024, 1, 1}),
            Entry("Backup 1", "\\", "Copy.bin", 10, {2024, 1, 1}),
            Folder("Photos", "\\", ""),
            Folder("Photos", "\\", "Readme"),
            Entry("Photos", "\\README\\", "Readme.txt", 100, {2024, 3, 1}),
            Entry("Photos", "\\README\\", "äpfel.txt", 3000, {2024, 3, 1}),
            Entry("Photos", "\\", "Big.iso", 5000000000, {2024, 5, 5}),
        };
        for (const FileRecord& r : rows) w.AddFile(r);
        // Checking that record 9 really is Gone.txt keeps the deletion tied to the intended row if
        // the rows are reordered.
        const std::optional<FileRecord> gone = w.FileAt(9);
        ASSERT_TRUE(gone && gone->filename == "Gone.txt");
        // The marked record must be missing from every result, which is why the full search finds
        // 15 of the 16 rows.
        ASSERT_TRUE(w.DeleteFile(9, *gone));
        // Only the disk record moves to "Attic", and the file records keep "Shelf A". The box
        // cases tell from this which of the two the filter reads.
        ASSERT_TRUE(w.UpdateDisk("Backup 1", {"", "Attic", "", std::nullopt}));
        // The writer is closed before any finder opens the catalogue.
        w.Close();
    }

    // The callback returns true so that the search goes on to the end. Any failed status is
    // reported through EXPECT, and the entries found so far are still returned.
    std::vector<std::string> Found(const FindQuery& q) {
        std::vector<std::string> found;
        const Status s = CatalogueFinder(catalogue_, GetParam()).Find(q, [&](const FoundEntry& e) {
            found.push_back(e.disk + ":" + e.Path());
            return true;
        });
        EXPECT_TRUE(s.ok()) << s.message();
        return found;
    }

    CatalogueDir dir_;
    Catalogue catalogue_;
};

FindQuery Text(std::string text) {
    FindQuery q;
    q.text = std::move(text);
    return q;
}

TEST_P(CatalogueFinderTest, FindsByNameAndFilters) {
    using V = std::vector<std::string>;
    // The folder \Readme on Photos matches too, because the text is a substring of its name. The
    // list follows the order in which the rows were added.
    const V readmes = {"Backup 1:\\DOCS\\Readme.txt", "Photos:\\Readme",
                       "Photos:\\README\\Readme.txt"};
    // The helper builds a text query and then lets a lambda set the one option that a case is
    // about.
    const auto with = [](std::string text, auto change) {
        FindQuery q = Text(std::move(text));
        change(q);
        return q;
    };
    const struct {
        const char* what;
        FindQuery query;
        V expected;
    } cases[] = {
        {"substring ignoring case", Text("readme"), readmes},
        {"upper-case text", Text("README"), readmes},
        {"case matters: lower", with("readme", [](FindQuery& q) { q.case_sensitive = true; }), {}},
        {"case matters: as stored", with("Readme", [](FindQuery& q) { q.case_sensitive = true; }),
         readmes},
        {"whole name",
         with("readme", [](FindQuery& q) { q.whole_name = true; }),
         {"Photos:\\Readme"}},
        {"wildcards match the whole name",
         Text("*.TXT"),
         {"Backup 1:\\DOCS\\Readme.txt", "Backup 1:\\DOCS\\Arch.zip\\One.txt",
          "Backup 1:\\DOCS\\Say \"hi\".txt", "Backup 1:\\DOCS\\Tab\there.txt",
          "Backup 1:\\DOCS\\Äpfel.txt", "Photos:\\README\\Readme.txt",
          "Photos:\\README\\äpfel.txt"}},
        {"question mark is one character",
         Text("?PFEL.txt"),
         {"Backup 1:\\DOCS\\Äpfel.txt", "Photos:\\README\\äpfel.txt"}},
        {"wildcards off: literal",
         with("*.txt", [](FindQuery& q) { q.wildcards = FindQuery::Wildcards::kOff; }),
         {}},
        {"non-ASCII letters fold",
         Text("ÄPFEL"),
         {"Backup 1:\\DOCS\\Äpfel.txt", "Photos:\\README\\äpfel.txt"}},
        {"non-ASCII with case",
         with("Äpfel", [](FindQuery& q) { q.case_sensitive = true; }),
         {"Backup 1:\\DOCS\\Äpfel.txt"}},
        {"quotes are literal", Text("\"hi\""), {"Backup 1:\\DOCS\\Say \"hi\".txt"}},
        {"a tab in a name", Text("\t"), {"Backup 1:\\DOCS\\Tab\there.txt"}},
        {"folders only",
         with("readme", [](FindQuery& q) { q.kinds = kFolderEntry; }),
         {"Photos:\\Readme"}},
        {"files only",
         with("readme", [](FindQuery& q) { q.kinds = kFileEntry; }),
         {"Backup 1:\\DOCS\\Readme.txt", "Photos:\\README\\Readme.txt"}},
        {"archive entries only",
         with("", [](FindQuery& q) { q.kinds = kArchivedEntry; }),
         {"Backup 1:\\DOCS\\Arch.zip\\One.txt"}},
        {"one disk",
         with("", [](FindQuery& q) { q.disk = "Photos"; }),
         {"Photos:\\", "Photos:\\Readme", "Photos:\\README\\Readme.txt",
          "Photos:\\README\\äpfel.txt", "Photos:\\Big.iso"}},
        {"disk title with trailing blanks",
         with("readme", [](FindQuery& q) { q.disk = "Backup 1   "; }),
         {"Backup 1:\\DOCS\\Readme.txt"}},
        {"the disk's box, not the file's",
         with("readme", [](FindQuery& q) { q.box = "Attic"; }),
         {"Backup 1:\\DOCS\\Readme.txt"}},
        {"stale box of the file records",
         with("readme", [](FindQuery& q) { q.box = "Shelf A"; }),
         {}},
        {"minimum size",
         with("", [](FindQuery& q) { q.min_size = 3000; }),
         {"Backup 1:\\DOCS\\Arch.zip", "Backup 1:\\DOCS\\Äpfel.txt", "Photos:\\README\\äpfel.txt",
          "Photos:\\Big.iso"}},
        {"maximum size",
         with("", [](FindQuery& q) { q.max_size = 7; }),
         {"Backup 1:\\DOCS\\Arch.zip\\One.txt", "Backup 1:\\DOCS\\Say \"hi\".txt",
          "Backup 1:\\DOCS\\Tab\there.txt"}},
        {"after a date, inclusive",
         with("",
              [](FindQuery& q) {
                  // The bound is inclusive, so the entries dated 2024-03-01 are kept.
                  q.after = DbfDate{2024, 3, 1};
              }),
         {"Photos:\\README\\Readme.txt", "Photos:\\README\\äpfel.txt", "Photos:\\Big.iso"}},
        {"before a date, inclusive",
         with("",
              [](FindQuery& q) {
                  // Äpfel.txt, dated exactly 2023-06-30, is kept, and so is One.txt from 1999.
                  q.before = DbfDate{2023, 6, 30};
              }),
         {"Backup 1:\\DOCS\\Arch.zip\\One.txt", "Backup 1:\\DOCS\\Äpfel.txt"}},
        {"marked records are hidden", Text("gone"), {}},
    };
    // Count runs the same query again and must report exactly as many entries as Find returned.
    for (const auto& c : cases) {
        EXPECT_EQ(Found(c.query), c.expected) << c.what;
        uint64_t count = 0;
        ASSERT_TRUE(CatalogueFinder(catalogue_, GetParam()).Count(c.query, &count).ok());
        EXPECT_EQ(count, c.expected.size()) << c.what;
    }
    EXPECT_EQ(Found(Text("")).size(), 15u) << "every entry but the marked one";
}

TEST_P(CatalogueFinderTest, FoundEntryCarriesTheRecord) {
    std::vector<FoundEntry> found;
    ASSERT_TRUE(CatalogueFinder(catalogue_, GetParam())
                    .Find(Text("one.txt"),
                          [&](const FoundEntry& e) {
                              found.push_back(e);
                              return true;
                          })
                    .ok());
    ASSERT_EQ(found.size(), 1u);
    const FoundEntry& e = found[0];
    // One.txt was the fifth row added.
    EXPECT_EQ(e.recno, 5u);
    EXPECT_EQ(e.kind, kArchivedEntry);
    EXPECT_EQ(e.disk, "Backup 1");
    // The box comes from the disk record, not from the "Shelf A" that is stored in the file
    // record.
    EXPECT_EQ(e.box, "Attic");
    EXPECT_EQ(e.folder, "\\");
    EXPECT_EQ(e.name, "One.txt");
    EXPECT_EQ(e.size, 7);
    EXPECT_EQ(e.date, (DbfDate{1999, 12, 31}));
    EXPECT_EQ(e.archive, "\\DOCS\\Arch.zip");
    EXPECT_EQ(e.comments, "Archived within Arch.zip first");
}

TEST_P(CatalogueFinderTest, StopsWhenAskedOrCancelled) {
    int seen = 0;
    CatalogueFinder finder(catalogue_, GetParam());
    // The callback returns false on its second call, when ++seen makes 2 < 2 false. The search
    // then stops after two entries and still returns ok.
    ASSERT_TRUE(finder.Find(Text(""), [&](const FoundEntry&) { return ++seen < 2; }).ok());
    EXPECT_EQ(seen, 2);
    // The cancel flag is already set when Find starts, so the callback must never run.
    std::atomic<bool> cancel{true};
    seen = 0;
    ASSERT_TRUE(finder
                    .Find(
                        Text(""), [&](const FoundEntry&) { return ++seen > 0; }, &cancel)
                    .ok());
    EXPECT_EQ(seen, 0);
}

TEST_P(CatalogueFinderTest, MissingCatalogueIsAnError) {
    // No catalogue exists in this directory. The count starts at 7 to show that a failed Count
    // leaves it at 0.
    Catalogue none(dir_.dir().path() + "/nothing/");
    uint64_t count = 7;
    const Status s = CatalogueFinder(none, GetParam()).Count(Text("x"), &count);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(count, 0u);
}

TEST_P(CatalogueFinderTest, DuplicatesNeedTwoDisks) {
    std::vector<std::string> groups;
    auto collect = [&](const DuplicateGroup& g) {
        std::string line = g.name + " " + std::to_string(g.size) + ":";
        for (const FoundEntry& e : g.entries) line += " " + e.disk + e.Path();
        groups.push_back(line);
        return true;
    };
    CatalogueFinder finder(catalogue_, GetParam());
    // At 1 the two Readme.txt files of 100 bytes form a group, and at 101 nothing qualifies, so
    // the first argument acts as a size threshold.
    ASSERT_TRUE(finder.Duplicates(1, collect).ok());
    // Copy.bin twice on one disk and Äpfel/äpfel (names differ) are no duplicates.
    EXPECT_EQ(groups,
              (std::vector<std::string>{
                  "Readme.txt 100: Backup 1\\DOCS\\Readme.txt Photos\\README\\Readme.txt"}));
    groups.clear();
    ASSERT_TRUE(finder.Duplicates(101, collect).ok());
    EXPECT_TRUE(groups.empty());
}

INSTANTIATE_TEST_SUITE_P(IndexAndWalk, CatalogueFinderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The suffix of each test name shows which way the finder was built:
                             // Index for true, Walk for false.
                             return info.param ? "Index" : "Walk";
                         });

}  // namespace
}  // namespace zenolt::find
