/*
 * Drives TWorkArea over a small three-field DBF table with two tags and checks, by record number,
 * what a walk visits. SetUp creates F.dbf and opens it for writing in DISKNAME order. Add appends
 * and posts one row, and Walk records every record number from GoTop to Eof under the current
 * order, query and hide setting. The tests cover key order, typed and text queries, Seek, deletion
 * marks and Pack, pending edits, repair after an unclean close, index rebuild, a long append run
 * and a comparison with a plain in-memory model.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "StoreTestUtil.h"
#include "platform/Text.h"
#include "store/WorkArea.h"

namespace zenolt {
namespace {

using testing_store::TempDir;

// A small Files-like table: DISKNAME C(25) tagged whole, FILENAME C(30) tagged on its first 4
// bytes so that names equal in the key but different after it show the whole-name order.
class WorkAreaTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_ / "F.dbf";
        ASSERT_TRUE(
            DbfTable::Create(
                path_, {CharField("DISKNAME", 25), CharField("FILENAME", 30), NumField("SIZE", 20)},
                true)
                .ok());
        // Every test starts from an open, writable area in DISKNAME order.
        Reopen();
    }
    void Reopen() {
        // The second argument true opens for writing; the reader tests pass false and cannot
        // repair an index.
        ASSERT_TRUE(area_.Open(path_, true, Tags()).ok());
        ASSERT_TRUE(area_.SetOrder("DISKNAME").ok());
    }
    static std::vector<TagSpec> Tags() {
        // FILENAME keys only its first four bytes, so several names can share one key and only
        // their whole-name order separates them.
        return {{"DISKNAME", "DISKNAME"}, {"FILENAME", "LEFT(FILENAME,4)"}};
    }
    void Add(const std::string& disk, const std::string& name, int64_t size = 0) {
        // A failed ASSERT here returns only from Add, not from the test that called it.
        ASSERT_TRUE(area_.Append().ok());
        area_.SetString("DISKNAME", disk);
        area_.SetString("FILENAME", name);
        area_.SetInt("SIZE", size);
        ASSERT_TRUE(area_.Post().ok());
    }
    // Record numbers in the current order and query.
    std::vector<uint32_t> Walk() {
        std::vector<uint32_t> out;
        // GoTop, Skip and Eof honour the order, the query and the hide setting, so the list shows
        // exactly what a caller would visit.
        EXPECT_TRUE(area_.GoTop().ok());
        while (!area_.Eof()) {
            out.push_back(area_.RecNo());
            EXPECT_TRUE(area_.Skip().ok());
        }
        return out;
    }
    using R = std::vector<uint32_t>;

    TempDir dir_;
    std::string path_;
    TWorkArea area_{"Files"};
};

TEST_F(WorkAreaTest, OrdersWalkInKeyOrderWithEqualKeysByRecordNumber) {
    Add("b", "Zeta");        // 1
    Add("a", "Readme.txt");  // 2
    Add("b", "Alpha");       // 3
    Add("a", "Read.me");     // 4
    Add("", "Blank");        // 5
    // The blank disk (5) sorts first; within "a" and "b" equal keys fall back to record number: 2
    // before 4, 1 before 3.
    EXPECT_EQ(Walk(), (R{5, 2, 4, 1, 3}));
    ASSERT_TRUE(area_.SetOrder("").ok());
    // An empty order walks in plain record order.
    EXPECT_EQ(Walk(), (R{1, 2, 3, 4, 5}));
    ASSERT_TRUE(area_.SetOrder("FILENAME").ok());
    // "Read.me" and "Readme.txt" share the 4-byte key: whole-name order decides.
    EXPECT_EQ(Walk(), (R{3, 5, 4, 2, 1}));
    // An unknown tag is refused, and RecCount counts every record whatever the order.
    EXPECT_EQ(area_.SetOrder("NOSUCH").kind(), Status::Kind::kNotFound);
    EXPECT_EQ(area_.RecCount(), 5u);
}

TEST_F(WorkAreaTest, QueriesSelectExactDisksAndNamePrefixes) {
    Add("Disk1", "Readme.txt");               // 1
    Add("Disk10", "readme.txt");              // 2
    Add("Disk1", "Read");                     // 3
    Add("Say \"hi\"", "Quote\"d");            // 4
    Add("Disk1", "Other");                    // 5
    Add("Disk10", "Readable and long name");  // 6
    struct Case {
        std::string order, query;
        R want;
    } cases[] = {
        {"DISKNAME", "DISKNAME ==\"Disk1\"", {1, 3, 5}},
        {"DISKNAME", "DISKNAME == \"Disk1   \"", {1, 3, 5}},  // trailing blanks do not count
        {"DISKNAME", "DISKNAME ==\"Disk10\"", {2, 6}},
        {"DISKNAME", "DISKNAME ==\"disk1\"", {}},
        {"DISKNAME", "DISKNAME ==\"Disk\"", {}},  // a title is never a prefix
        {"DISKNAME",
         TWorkArea::QuoteLiteral("DISKNAME", "Say \"hi\"", TableQuery::Match::kEquals),
         {4}},
        {"FILENAME", "FILENAME =\"Read\"", {3, 6, 1}},
        {"FILENAME", "FILENAME =\"Readm\"", {1}},
        {"FILENAME", "FILENAME =\"read\"", {2}},
        {"FILENAME", TWorkArea::QuoteLiteral("FILENAME", "Quote\""), {4}},
        {"FILENAME", "FILENAME =\"\"", {5, 4, 3, 6, 1, 2}},
        {"", "DISKNAME ==\"Disk1\"", {1, 3, 5}},  // record order within an indexed range
        {"FILENAME", "DISKNAME ==\"Disk10\"", {6, 2}},
        {"DISKNAME", "", {1, 3, 5, 2, 6, 4}},
    };
    for (const auto& c : cases) {
        // The order is set before each query; the last two cases show that the query, not the
        // order, picks the records.
        ASSERT_TRUE(area_.SetOrder(c.order).ok());
        ASSERT_TRUE(area_.Query(c.query).ok()) << c.query;
        EXPECT_EQ(Walk(), c.want) << c.order << " / " << c.query;
    }
    // Without a match kind QuoteLiteral builds the prefix form "="; kEquals gives "==".
    EXPECT_EQ(TWorkArea::QuoteLiteral("DISKNAME", "Title"), "DISKNAME =\"Title\"");
    EXPECT_EQ(TWorkArea::QuoteLiteral("DISKNAME", "Title", TableQuery::Match::kEquals),
              "DISKNAME ==\"Title\"");
    for (const char* bad : {"DISKNAME", "DISKNAME =Disk1", "=\"x\"", "NOSUCH =\"x\"", "SIZE =\"1\"",
                            "DISKNAME =\"x", "DISKNAME ==\"x", "DISKNAME ===\"x\""}) {
        EXPECT_EQ(area_.Query(bad).kind(), Status::Kind::kInvalidArgument) << bad;
    }
}

TEST_F(WorkAreaTest, SeekFindsKeysWithinTheOrderAndQuery) {
    Add("Beta", "b");   // 1
    Add("Alpha", "a");  // 2
    Add("Beta", "c");   // 3
    bool found = false;
    // Seek lands on the first record of equal keys (1); Skip then reaches the other "Beta" (3).
    ASSERT_TRUE(area_.Seek("Beta", &found).ok());
    EXPECT_TRUE(found);
    EXPECT_EQ(area_.RecNo(), 1u);
    ASSERT_TRUE(area_.Skip().ok());
    EXPECT_EQ(area_.RecNo(), 3u);
    // A missing key reports not found and leaves the area on the next greater key, here "Beta"
    // record 1.
    ASSERT_TRUE(area_.Seek("Alphabet", &found).ok());
    EXPECT_FALSE(found);
    EXPECT_EQ(area_.RecNo(), 1u);  // lands on the next key
    ASSERT_TRUE(area_.Seek("Gamma", &found).ok());
    // A key above every stored key leaves the area at Eof.
    EXPECT_FALSE(found);
    EXPECT_TRUE(area_.Eof());
    ASSERT_TRUE(area_.Query("DISKNAME ==\"Beta\"").ok());
    // Under a query, a key that exists in the table but lies outside the query is not found.
    ASSERT_TRUE(area_.Seek("Alpha", &found).ok());
    EXPECT_FALSE(found);  // outside the query
    ASSERT_TRUE(area_.SetOrder("").ok());
    // With no tag in use there is nothing to seek in, so the call is refused.
    EXPECT_EQ(area_.Seek("Beta", &found).kind(), Status::Kind::kInvalidArgument);
}

TEST_F(WorkAreaTest, DeletionMarksStayVisibleUntilPackUnlessHidden) {
    // Odd i gives disk "odd", so records 1, 3 and 5 are "odd".
    for (int i = 1; i <= 6; ++i) Add(i % 2 ? "odd" : "even", "f" + std::to_string(i));
    ASSERT_TRUE(area_.Query("DISKNAME ==\"odd\"").ok());
    // Delete while walking: nothing is skipped because marked records stay in view.
    ASSERT_TRUE(area_.GoTop().ok());
    while (!area_.Eof()) {
        ASSERT_TRUE(area_.Delete().ok());
        EXPECT_TRUE(area_.Deleted());
        ASSERT_TRUE(area_.Skip().ok());
    }
    EXPECT_EQ(Walk(), (R{1, 3, 5}));
    ASSERT_TRUE(area_.Query("").ok());
    // Marked records still count until Pack removes them.
    EXPECT_EQ(area_.RecCount(), 6u);
    area_.SetHideDeleted(true);
    // Hiding marks leaves only the unmarked even records.
    EXPECT_EQ(Walk(), (R{2, 4, 6}));
    area_.SetHideDeleted(false);
    ASSERT_TRUE(area_.Go(3).ok());
    // Record 3 is recalled, so Pack removes only 1 and 5 and renumbers the rest 1 to 4.
    ASSERT_TRUE(area_.Recall().ok());
    ASSERT_TRUE(area_.Pack().ok());
    EXPECT_EQ(area_.RecCount(), 4u);
    std::vector<std::string> names;
    ASSERT_TRUE(area_.SetOrder("").ok());
    ASSERT_TRUE(area_.GoTop().ok());
    while (!area_.Eof()) {
        names.push_back(area_.GetString("FILENAME"));
        EXPECT_FALSE(area_.Deleted());
        ASSERT_TRUE(area_.Skip().ok());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"f2", "f3", "f4", "f6"}));
    // The index must match the packed table both in memory and after a reopen.
    EXPECT_TRUE(area_.CheckIndex().ok());
    ASSERT_TRUE(area_.Close().ok());
    Reopen();
    EXPECT_EQ(area_.RecCount(), 4u);
    EXPECT_TRUE(area_.CheckIndex().ok());
}

// A pack that drops a title's records as well as marked ones writes its index from the old
// one, renumbered: equal keys keep their order (by the new record numbers), names equal in the
// key prefix keep their whole-name order, and the title is compared as a query compares it.
TEST_F(WorkAreaTest, PackDroppingATitleKeepsTheOrderOfWhatStays) {
    // The title is longer than the 25-byte DISKNAME field, so only its first 25 bytes are stored.
    const std::string long_title = "Disk with a very long title, cut by its field";
    const struct {
        const char* disk;
        const char* name;
    } rows[] = {
        {"keep", "Zeta"},   {"gone", "Alpha"},  {"keep", "Alpha2"}, {"gone", "Beta"},
        {"keep", "Alpha1"}, {"keep", "Marked"}, {"gone", "Alpha3"}, {"keep", "Alpha1"},
    };
    for (const auto& r : rows) Add(r.disk, r.name);
    Add(long_title, "Long");
    // Record 6 ("Marked") is marked, so the first Pack drops it along with the three "gone" rows.
    ASSERT_TRUE(area_.Go(6).ok());
    ASSERT_TRUE(area_.Delete().ok());
    // "gone  " matches "gone" because trailing blanks do not count; the long title plus " and
    // more" matches the stored title because the literal is cut to the field's 25 bytes before
    // comparing.
    for (const std::string& title : {std::string("gone  "), long_title + " and more"}) {
        SCOPED_TRACE(title);
        ASSERT_TRUE(
            area_.Pack(nullptr, {TableQuery::Match::kEquals, area_.FieldIndex("DISKNAME"), title})
                .ok());
        EXPECT_TRUE(area_.CheckIndex().ok());
    }
    ASSERT_TRUE(area_.SetOrder("").ok());
    std::vector<std::string> names;
    ASSERT_TRUE(area_.GoTop().ok());
    while (!area_.Eof()) {
        EXPECT_EQ(area_.GetString("DISKNAME"), "keep");
        names.push_back(area_.GetString("FILENAME"));
        ASSERT_TRUE(area_.Skip().ok());
    }
    // Rows 1, 3, 5 and 8 remain, renumbered 1 to 4.
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha2", "Alpha1", "Alpha1"}));
    ASSERT_TRUE(area_.SetOrder("FILENAME").ok());
    // All but "Zeta" share the key "Alph"; whole names order Alpha1(3), Alpha1(4), Alpha2(2), and
    // the two equal "Alpha1" rows keep new record-number order.
    EXPECT_EQ(Walk(), (R{3, 4, 2, 1}));
    ASSERT_TRUE(area_.SetOrder("DISKNAME").ok());
    EXPECT_EQ(Walk(), (R{1, 2, 3, 4}));
    ASSERT_TRUE(area_.Close().ok());
    // Reopening reads the rewritten index back from disk.
    Reopen();
    EXPECT_TRUE(area_.CheckIndex().ok());

    // Every record of the one title left goes: an empty table with an empty, working index.
    const Status packed =
        area_.Pack(nullptr, {TableQuery::Match::kEquals, area_.FieldIndex("DISKNAME"), "keep"});
    ASSERT_TRUE(packed.ok()) << packed.message();
    // The pack of the last title leaves an empty table whose index still accepts new keys.
    EXPECT_EQ(area_.RecCount(), 0u);
    EXPECT_TRUE(area_.CheckIndex().ok());
    Add("next", "Alpha");
    EXPECT_EQ(Walk(), (R{1}));
    EXPECT_TRUE(area_.CheckIndex().ok());
}

TEST_F(WorkAreaTest, EditsMoveKeysAndCancelOrCloseDropPendingChanges) {
    Add("a", "x");  // 1
    Add("b", "y");  // 2
    ASSERT_TRUE(area_.Go(1).ok());
    area_.SetString("DISKNAME", "c");
    ASSERT_TRUE(area_.Post().ok());
    // Posting a changed key moves the record: "c" now sorts after "b".
    EXPECT_EQ(Walk(), (R{2, 1}));
    ASSERT_TRUE(area_.Go(2).ok());
    area_.SetString("DISKNAME", "z");
    // Cancel drops the pending change and restores the stored value.
    area_.Cancel();
    EXPECT_EQ(area_.GetString("DISKNAME"), "b");
    ASSERT_TRUE(area_.Append().ok());
    area_.SetString("DISKNAME", "never");
    EXPECT_TRUE(area_.Pending());
    // Closing with an appended but unposted record discards it, so the count stays 2.
    ASSERT_TRUE(area_.Close().ok());
    Reopen();
    EXPECT_EQ(area_.RecCount(), 2u);
    EXPECT_TRUE(area_.CheckIndex().ok());
    // Moving on stores a pending record.
    ASSERT_TRUE(area_.Append().ok());
    area_.SetString("DISKNAME", "kept");
    // Moving with GoTop posts the pending append, so the count becomes 3.
    ASSERT_TRUE(area_.GoTop().ok());
    EXPECT_EQ(area_.RecCount(), 3u);
    EXPECT_THROW(area_.GetString("NOSUCH"), ZenoltError);
    ASSERT_TRUE(area_.Query("DISKNAME ==\"none\"").ok());
    // With a query that keeps nothing there is no current record, and reading a field throws.
    EXPECT_THROW(area_.GetString("DISKNAME"), ZenoltError);  // no current record
}

TEST_F(WorkAreaTest, UncleanCloseIsRepairedAtTheNextOpen) {
    Add("a", "one");
    ASSERT_TRUE(area_.Close().ok());
    // A clean close leaves no F.dirty marker beside the table.
    EXPECT_FALSE(std::ifstream(dir_ / "F.dirty").good());
    // The child writes 100 records, flushes, and leaves by _exit, which runs no destructors, so
    // the area is never closed and its marker stays.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TWorkArea a("Files");
        if (!a.Open(path_, true, Tags()).ok()) _exit(1);
        for (int i = 0; i < 100; ++i) {
            if (!a.Append().ok()) _exit(2);
            a.SetString("DISKNAME", "b");
            a.SetString("FILENAME", "n" + std::to_string(i));
            if (!a.Post().ok()) _exit(3);
        }
        if (!a.Flush(false).ok()) _exit(4);  // in the file, header and index stale
        _exit(0);                            // no close
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(std::ifstream(dir_ / "F.dirty").good());
    // A reader cannot repair.
    TWorkArea reader("Files");
    // A read-only open finds the marker but cannot rebuild, so it reports corruption.
    EXPECT_EQ(reader.Open(path_, false, Tags()).kind(), Status::Kind::kCorruption);
    // The writable open repairs: the header counts all 101 records and the index holds the 100 new
    // "b" keys.
    Reopen();
    EXPECT_EQ(area_.RecCount(), 101u);
    EXPECT_TRUE(area_.CheckIndex().ok());
    ASSERT_TRUE(area_.Query("DISKNAME ==\"b\"").ok());
    EXPECT_EQ(Walk().size(), 100u);
    ASSERT_TRUE(area_.Close().ok());
    // A clean close after the repair removes the marker.
    EXPECT_FALSE(std::ifstream(dir_ / "F.dirty").good());
}

TEST_F(WorkAreaTest, MissingOrDamagedIndexIsRebuilt) {
    Add("b", "x");
    Add("a", "y");
    ASSERT_TRUE(area_.Close().ok());
    // An empty entry deletes F.cdx; the other writes bytes that are no index.
    for (const char* damage : {"", "garbage that is no index"}) {
        if (*damage) {
            testing_store::WriteFile(dir_ / "F.cdx", damage);
        } else {
            ::unlink((dir_ / "F.cdx").c_str());
        }
        TWorkArea reader("Files");
        // A reader cannot rebuild a missing or damaged index, while the writable Reopen rebuilds
        // it and still walks in DISKNAME order.
        EXPECT_FALSE(reader.Open(path_, false, Tags()).ok());
        Reopen();
        EXPECT_EQ(Walk(), (R{2, 1}));
        EXPECT_TRUE(area_.CheckIndex().ok());
        ASSERT_TRUE(area_.Close().ok());
    }
}

}  // namespace
}  // namespace zenolt

namespace zenolt {
namespace {

TEST(WorkAreaLongRun, IndexStaysCompleteAcrossAHundredThousandAppends) {
    // Long runs of appends write the index out and reopen it along the way.
    testing_store::TempDir dir;
    std::string path = dir / "L.dbf";
    ASSERT_TRUE(DbfTable::Create(path, {CharField("DISKNAME", 12)}, true).ok());
    TWorkArea area("L");
    ASSERT_TRUE(area.Open(path, true, {{"DISKNAME", "DISKNAME"}}).ok());
    ASSERT_TRUE(area.SetOrder("DISKNAME").ok());
    // 7919 shares no factor with 110000, so (i * 7919) % n visits every value below n once: all
    // keys are distinct and arrive in scattered order.
    const int n = 110000;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(area.Append().ok());
        area.SetString("DISKNAME", std::to_string((i * 7919) % n));
        ASSERT_TRUE(area.Post().ok());
    }
    Status s = area.CheckIndex();
    EXPECT_TRUE(s.ok()) << s.message();
    bool found = false;
    // The key is padded with blanks to the field's 12 bytes.
    ASSERT_TRUE(area.Seek("12345       ", &found).ok());
    EXPECT_TRUE(found);
    ASSERT_TRUE(area.Close().ok());
    // Reopened read-only with no tags listed, the stored index must still pass CheckIndex.
    ASSERT_TRUE(area.Open(path, false, {}).ok());
    EXPECT_EQ(area.RecCount(), uint32_t(n));
    s = area.CheckIndex();
    EXPECT_TRUE(s.ok()) << s.message();
}

// Every walk source (record order, a range's record list, a tag range) against a model: the
// records a typed query keeps, sorted by the order's whole value and then record number.
TEST_F(WorkAreaTest, EveryWalkSourceMatchesAModel) {
    // A third tag-less field makes the record-order source answer a query by reading the table.
    struct Rec {
        std::string disk, name;
        int64_t size;
        bool marked;
    };
    std::vector<Rec> model;
    // "B" and "B  " trim to the same title, and the long title is cut to 25 bytes, so the model
    // stores them as the table compares them.
    const char* disks[] = {"A", "B", "B  ", "Long title cut at twenty-five bytes", "Q\"t"};
    const char* names[] = {"Read", "Readme", "Read.me", "Zed", "Rea", "Q\"x", ""};
    for (int i = 0; i < 60; ++i) {
        // Every fourth name gains "tail"; i % 5 == 0 marks a row, and since (i * 7) % 5 is then 0,
        // every marked row is on disk "A".
        Rec r{disks[(i * 7) % 5], std::string(names[(i * 3) % 7]) + (i % 4 ? "" : "tail"), i % 3,
              i % 5 == 0};
        Add(r.disk, r.name, r.size);
        if (r.marked) {
            ASSERT_TRUE(area_.Delete().ok());
        }
        r.disk = std::string(TrimTrailingBlanks(CutUtf8ToBytes(r.disk, 25)));
        model.push_back(r);
    }
    const int disk = area_.FieldIndex("DISKNAME"), name = area_.FieldIndex("FILENAME");
    using M = TableQuery::Match;
    const TableQuery queries[] = {
        {},
        {M::kEquals, disk, "B"},
        {M::kEquals, disk, "B   "},
        {M::kEquals, disk, "Long title cut at twenty-five bytes and more"},
        {M::kEquals, disk, "Q\"t"},
        {M::kEquals, disk, "Q"},
        {M::kPrefix, name, "Read"},
        {M::kPrefix, name, "Q\""},
        {M::kPrefix, name, ""},
        {M::kPrefix, disk, "B"},
    };
    for (const char* order : {"", "DISKNAME", "FILENAME"}) {
        for (const TableQuery& q : queries) {
            for (bool hide : {false, true}) {
                SCOPED_TRACE(std::string(order) + " / " + q.literal + (hide ? " hidden" : ""));
                std::vector<std::pair<std::string, uint32_t>> want;
                for (size_t i = 0; i < model.size(); ++i) {
                    const Rec& r = model[i];
                    if (hide && r.marked) continue;
                    const std::string& value = q.field == disk ? r.disk : r.name;
                    std::string stored = value;
                    // As in the table, an equality literal is cut to 25 bytes and trimmed before
                    // it is compared.
                    if (q.match == M::kEquals &&
                        stored != TrimTrailingBlanks(CutUtf8ToBytes(q.literal, 25))) {
                        continue;
                    }
                    // A prefix is compared with the stored value as it is; an empty prefix keeps
                    // every row.
                    if (q.match == M::kPrefix && stored.compare(0, q.literal.size(), q.literal)) {
                        continue;
                    }
                    std::string key = std::string(order) == "DISKNAME"   ? r.disk
                                      : std::string(order) == "FILENAME" ? r.name
                                                                         : std::string();
                    // Padding to 30 blanks compares keys as blank-filled fields do; the model keys
                    // on the whole name, not the tag's four bytes, and an empty order leaves
                    // record number alone to decide.
                    key.resize(30, ' ');
                    want.emplace_back(key, uint32_t(i + 1));
                }
                // Pairs sort by key and then by record number, the order every walk source must
                // produce.
                std::sort(want.begin(), want.end());
                R expected;
                for (const auto& w : want) expected.push_back(w.second);
                area_.SetHideDeleted(hide);
                ASSERT_TRUE(area_.SetOrder(order).ok());
                ASSERT_TRUE(area_.SetQuery(q).ok());
                EXPECT_EQ(Walk(), expected);
            }
        }
    }
    // A prefix query on the numeric SIZE field is refused.
    EXPECT_EQ(area_.SetQuery({M::kPrefix, area_.FieldIndex("SIZE"), "1"}).kind(),
              Status::Kind::kInvalidArgument);
}

}  // namespace
}  // namespace zenolt
