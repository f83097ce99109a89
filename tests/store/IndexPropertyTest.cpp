// Random appends, edits, deletes, recalls, packs and reopens on a table with two tags, checked
// after every batch against a plain in-memory model: every walk, every seek, and the index's own
// structural check. Long keys with shared prefixes force page splits and equal truncated keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "StoreTestUtil.h"
#include "store/WorkArea.h"

namespace zenolt {
namespace {

// One row of the in-memory model. Its index in the model vector plus one is the record number the
// table should give it, because appends go to the back and a pack erases deleted rows without
// reordering the rest.
struct ModelRecord {
    // Kept padded, so plain string comparison in the check orders rows by the same space-padded
    // values the table stores.
    std::string disk, name;  // padded to the field widths
    // Mirrors the table's delete mark; a pack drops every row that has it set.
    bool deleted = false;
};

struct Config {
    uint32_t seed;
    int name_key;  // bytes of the FILENAME key
    int batches, ops_per_batch;
};

class IndexProperty : public ::testing::TestWithParam<Config> {};

// Pads with spaces or cuts to exactly width characters. For example, Pad("Disk 7", 25) gives the
// six characters followed by 19 spaces.
std::string Pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

TEST_P(IndexProperty, WalksAndSeeksAgreeWithTheModel) {
    const Config cfg = GetParam();
    testing_store::TempDir dir;
    std::string path = dir / "P.dbf";
    ASSERT_TRUE(
        DbfTable::Create(path, {CharField("DISKNAME", 25), CharField("FILENAME", 254)}, true).ok());
    std::vector<TagSpec> tags = {
        {"DISKNAME", "DISKNAME"},
        {"FILENAME", "LEFT(FILENAME," + std::to_string(cfg.name_key) + ")"}};
    TWorkArea area("P");
    ASSERT_TRUE(area.Open(path, true, tags).ok());

    std::mt19937 rng(cfg.seed);
    // Returns a value in [0, n), so n must be positive. That is why picks over the model size are
    // only reached when the model is not empty.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    // 230 shared bytes plus up to 23 more make names up to 253 long, so many names differ only
    // near or beyond the key's end.
    const std::string long_prefix(230, 'p');
    // There are only forty possible disk names, so duplicate keys are common and seeks often hit
    // existing keys.
    auto random_disk = [&] { return "Disk " + std::to_string(pick(40)); };
    auto random_name = [&] {
        switch (pick(4)) {
            case 0:
                return long_prefix + std::string(size_t(pick(24)), char('a' + pick(3)));
            case 1:
                return std::string(size_t(1 + pick(20)), char('A' + pick(26)));
            case 2:
                // An empty name is padded to 254 blanks.
                return std::string();
            default:
                return "File" + std::to_string(pick(500)) + ".txt";
        }
    };
    std::vector<ModelRecord> model;

    // Compares table and model after a batch: the record count, the index's own check, full walks
    // in both orders, then ten seeks on DISKNAME.
    auto check = [&](int batch) {
        SCOPED_TRACE("batch " + std::to_string(batch));
        ASSERT_EQ(area.RecCount(), model.size());
        Status s = area.CheckIndex();
        ASSERT_TRUE(s.ok()) << s.message();
        for (const char* order : {"DISKNAME", "FILENAME"}) {
            bool by_disk = std::string(order) == "DISKNAME";
            std::vector<uint32_t> want(model.size());
            // Record numbers 1..n in physical order. stable_sort keeps that order among equal
            // keys, so the expected walk lists equal keys by ascending record number.
            for (size_t i = 0; i < want.size(); ++i) want[i] = uint32_t(i + 1);
            std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
                const ModelRecord& x = model[a - 1];
                const ModelRecord& y = model[b - 1];
                return by_disk ? x.disk < y.disk : x.name < y.name;
            });
            ASSERT_TRUE(area.SetOrder(order).ok());
            std::vector<uint32_t> got;
            ASSERT_TRUE(area.GoTop().ok());
            while (!area.Eof()) {
                got.push_back(area.RecNo());
                // The walk includes deleted records, and each one's mark is checked against the
                // model.
                EXPECT_EQ(area.Deleted(), model[area.RecNo() - 1].deleted);
                ASSERT_TRUE(area.Skip().ok());
            }
            ASSERT_EQ(got, want) << order;
        }
        // Seeks for keys that exist and keys that do not.
        ASSERT_TRUE(area.SetOrder("DISKNAME").ok());
        for (int k = 0; k < 10; ++k) {
            std::string key = random_disk();
            std::string padded = Pad(key, 25);
            // Stays 0 when no model row holds the key; record numbers start at 1, so 0 never names
            // a real match.
            uint32_t first = 0;
            for (size_t i = 0; i < model.size(); ++i) {
                // Keeps the lowest record number with this key, which is where a seek must land,
                // since equal keys are ordered by record number.
                if (model[i].disk == padded && first == 0) first = uint32_t(i + 1);
            }
            bool found = false;
            ASSERT_TRUE(area.Seek(padded, &found).ok());
            EXPECT_EQ(found, first != 0) << key;
            if (first) {
                EXPECT_EQ(area.RecNo(), first) << key;
            }
        }
    };

    for (int batch = 0; batch < cfg.batches; ++batch) {
        for (int op = 0; op < cfg.ops_per_batch; ++op) {
            int what = pick(100);
            // Chooses roughly 55% appends, 20% edits, 13% deletes, 7% recalls, 2% packs and 3%
            // close-and-reopen. An empty model always appends, because every other branch needs a
            // record to pick.
            if (what < 55 || model.empty()) {
                ModelRecord m{Pad(random_disk(), 25), Pad(random_name(), 254), false};
                ASSERT_TRUE(area.Append().ok());
                area.SetString("DISKNAME", m.disk);
                area.SetString("FILENAME", m.name);
                ASSERT_TRUE(area.Post().ok());
                model.push_back(m);
            } else if (what < 75) {
                // pick gives 0..size-1, so r is a record number in 1..size.
                uint32_t r = uint32_t(1 + pick(int(model.size())));
                ASSERT_TRUE(area.Go(r).ok());
                // Edits one field only, so just one of the two tags has its key changed.
                if (pick(2)) {
                    model[r - 1].disk = Pad(random_disk(), 25);
                    area.SetString("DISKNAME", model[r - 1].disk);
                } else {
                    model[r - 1].name = Pad(random_name(), 254);
                    area.SetString("FILENAME", model[r - 1].name);
                }
                ASSERT_TRUE(area.Post().ok());
            } else if (what < 88) {
                uint32_t r = uint32_t(1 + pick(int(model.size())));
                ASSERT_TRUE(area.Go(r).ok());
                ASSERT_TRUE(area.Delete().ok());
                model[r - 1].deleted = true;
            } else if (what < 95) {
                uint32_t r = uint32_t(1 + pick(int(model.size())));
                ASSERT_TRUE(area.Go(r).ok());
                ASSERT_TRUE(area.Recall().ok());
                model[r - 1].deleted = false;
            } else if (what < 97) {
                ASSERT_TRUE(area.Pack().ok());
                // Removes deleted rows in place order, matching the renumbering a pack must
                // produce.
                std::erase_if(model, [](const ModelRecord& m) { return m.deleted; });
            } else {
                ASSERT_TRUE(area.Close().ok());
                // Reopening with the same tag specs reloads the indexes from disk, so the next
                // check covers what was persisted.
                ASSERT_TRUE(area.Open(path, true, tags).ok());
            }
        }
        check(batch);
        // A fatal ASSERT inside the check lambda only returns from the lambda, so this stops the
        // test after the first failing batch.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, IndexProperty,
                         ::testing::Values(Config{1, 240, 12, 300}, Config{2, 240, 12, 300},
                                           Config{3, 40, 12, 300}, Config{4, 100, 8, 500}),
                         [](const auto& info) {
                             // Names each instance like seed3_key40, so the failing config is
                             // visible in the test name.
                             return "seed" + std::to_string(info.param.seed) + "_key" +
                                    std::to_string(info.param.name_key);
                         });

}  // namespace
}  // namespace zenolt
