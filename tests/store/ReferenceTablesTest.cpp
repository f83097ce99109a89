// The reference tables in the shared fixtures were written by another xBase engine. Every
// record, field and memo we read must match what dbfread reads, and every tag must agree with
// its table and walk in key order.
#include <gtest/gtest.h>

#include <map>

#include "StoreTestUtil.h"
#include "store/WorkArea.h"

namespace zenolt {
namespace {

using testing_store::DumpTable;

const std::string kDir = ZENOLT_SHARED_FIXTURES_DIR "/xbase-reference/";

// Lowercase hex with two digits per byte; for example, "A " gives "4120".
std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
    return out;
}

// The current record in dump_dbf.py's hex form.
std::string Line(TWorkArea& a) {
    std::string out = a.Deleted() ? "deleted" : "record";
    for (const DbfField& f : a.table()->fields()) {
        out += " " + f.name + "=";
        switch (f.type) {
            case 'C':
                out += Hex(a.GetString(f.name));
                break;
            case 'N':
                // A blank numeric prints None; any other is printed as the integer from GetInt64.
                out += a.IsBlank(f.name) ? "None" : std::to_string(a.GetInt64(f.name));
                break;
            case 'L': {
                // A logical holding "?" counts as unknown, just like a blank one.
                bool blank = a.IsBlank(f.name) || a.GetString(f.name) == "?";
                out += blank ? "None" : a.GetLogical(f.name) ? "True" : "False";
                break;
            }
            case 'D': {
                DbfDate d = a.GetDate(f.name);
                out += d.IsEmpty()
                           ? "None"
                           : "datetime.date(" + std::to_string(d.year) + ", " +
                                 std::to_string(d.month) + ", " + std::to_string(d.day) + ")";
                break;
            }
            case 'M': {
                std::string m = a.GetMemo(f.name);
                // An empty memo prints None.
                out += m.empty() ? "None" : Hex(m);
                break;
            }
        }
    }
    return out;
}

struct Case {
    const char* table;
    std::vector<TagSpec> tags;
    // records is the total including deleted ones; deleted is how many of those carry the mark.
    uint32_t records, deleted;
};

class ReferenceTables : public ::testing::TestWithParam<Case> {};

TEST_P(ReferenceTables, EveryRecordMemoAndTagReadsBack) {
    const Case& c = GetParam();
    TWorkArea a(c.table);
    Status s = a.Open(kDir + c.table + ".dbf", false, c.tags);
    ASSERT_TRUE(s.ok()) << s.message();
    ASSERT_EQ(a.RecCount(), c.records);

    // Every field of every record against dbfread (live records first, then deleted ones).
    std::vector<std::string> live, deleted;
    ASSERT_TRUE(a.GoTop().ok());
    while (!a.Eof()) {
        (a.Deleted() ? deleted : live).push_back(Line(a));
        ASSERT_TRUE(a.Skip().ok());
    }
    EXPECT_EQ(deleted.size(), c.deleted);
    // The script's output in hex mode: field lines first, then one line per record.
    std::vector<std::string> want = DumpTable(kDir + c.table + ".dbf", "hex");
    std::vector<std::string> got;
    for (const DbfField& f : a.table()->fields()) {
        // Builds field lines in the form "field NAME T width decimals".
        got.push_back("field " + f.name + " " + f.type + " " + std::to_string(f.width) + " " +
                      std::to_string(f.decimals));
    }
    got.insert(got.end(), live.begin(), live.end());
    got.insert(got.end(), deleted.begin(), deleted.end());
    // Sizes are compared first, so a missing or extra line shows up as one failure.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i;

    // Every tag: structure, agreement with the table, and a full walk in key order.
    s = a.CheckIndex();
    EXPECT_TRUE(s.ok()) << s.message();
    for (const TagSpec& t : c.tags) {
        ASSERT_TRUE(a.SetOrder(t.name).ok());
        std::vector<std::pair<std::string, uint32_t>> walk;
        ASSERT_TRUE(a.GoTop().ok());
        while (!a.Eof()) {
            // Reads the key by passing the tag's expression as a field name; every expression in
            // these cases is a plain field.
            walk.emplace_back(a.GetString(t.expression), a.RecNo());
            ASSERT_TRUE(a.Skip().ok());
        }
        // Every record, deleted ones included, must appear in each tag's walk.
        ASSERT_EQ(walk.size(), c.records) << t.name;
        for (size_t i = 1; i < walk.size(); ++i) {
            // Whole values ascend (trailing blanks do not count); equal values by record number.
            std::string x = walk[i - 1].first, y = walk[i].first;
            // Padding both values to 254 makes "AB" and "AB  " equal, so the record numbers decide
            // their order.
            x.resize(254, ' ');
            y.resize(254, ' ');
            ASSERT_TRUE(x < y || (x == y && walk[i - 1].second < walk[i].second))
                << t.name << " at " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ReferenceTables,
    ::testing::Values(Case{"Boxes", {{"BOXNAME", "BOXNAME"}}, 40, 3},
                      Case{"Disks", {{"DISKNAME", "DISKNAME"}}, 150, 8},
                      Case{"Files", {{"DISKNAME", "DISKNAME"}, {"FILENAME", "FILENAME"}}, 600, 31}),
    [](const auto& info) { return std::string(info.param.table); });

TEST(ReferenceTablesQueries, SelectionAndNameSearchUseTheOtherEnginesIndex) {
    TWorkArea files("Files");
    // Opened with no tag specs, so the orders set below rely on tags the table already has.
    ASSERT_TRUE(files.Open(kDir + "Files.dbf", false, {}).ok());
    // Count by a full read, then compare with the indexed selections.
    std::map<std::string, int> per_disk;
    int read_prefix = 0;
    ASSERT_TRUE(files.GoTop().ok());
    while (!files.Eof()) {
        ++per_disk[files.GetString("DISKNAME")];
        // rfind at position 0 tests for a "Long" prefix.
        if (files.GetString("FILENAME").rfind("Long", 0) == 0) ++read_prefix;
        ASSERT_TRUE(files.Skip().ok());
    }
    ASSERT_TRUE(files.SetOrder("DISKNAME").ok());
    for (const auto& [disk, count] : per_disk) {
        ASSERT_TRUE(
            files.Query(TWorkArea::QuoteLiteral("DISKNAME", disk, TableQuery::Match::kEquals))
                .ok());
        int n = 0;
        while (!files.Eof()) {
            EXPECT_EQ(files.GetString("DISKNAME"), disk);
            ++n;
            ASSERT_TRUE(files.Skip().ok());
        }
        EXPECT_EQ(n, count) << disk;
    }
    ASSERT_TRUE(files.SetOrder("FILENAME").ok());
    // The expected count came from prefix matching, so this query must yield exactly the names
    // starting with "Long".
    ASSERT_TRUE(files.Query("FILENAME =\"Long\"").ok());
    int n = 0;
    while (!files.Eof()) {
        ++n;
        ASSERT_TRUE(files.Skip().ok());
    }
    EXPECT_EQ(n, read_prefix);
    // Guards against both counts being zero.
    EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace zenolt
