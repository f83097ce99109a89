// Random inserts and erases checked against std::set: walks, seeks and the structural check after
// every batch, the file flushed and reopened between batches. Keys share prefixes and end in
// blanks so that leaves compress, and are long enough to force splits at every key length.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CdxTestUtil.h"
#include "store/cdx/CdxIndex.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt::cdx {
namespace {

using Entry = std::pair<std::string, uint32_t>;
using testing::Walk;

struct PropertyCase {
    uint16_t key_length;
    uint32_t seed;
    uint32_t max_recno;  // wide record numbers change the leaf bit layout
    int batches;
    int ops_per_batch;
    size_t cache_pages = 0;   // 0: the default; small caches evict inside every change
    size_t defer_budget = 0;  // bytes of queued inserts; 0: inserted at once
    int erase_one_in = 3;     // share of erases outside the draining batches
};

class IndexModelTest : public ::testing::TestWithParam<PropertyCase> {
protected:
    std::string RandomKey(uint16_t key_length) {
        static const char* kStems[] = {"", "Disk", "Disk1", "Backup ", "Caf\xE9", "\x81Z", "zz"};
        std::string key = kStems[rng_() % 7];
        size_t extra = rng_() % (key_length / 2 + 2);
        for (size_t i = 0; i < extra; ++i) key.push_back(char('a' + rng_() % 3));
        if (rng_() % 8 == 0) key.insert(key.begin(), ' ');
        key.resize(key_length, ' ');
        return key;
    }

    void ExpectMatchesModel(CompoundIndex* index, int tag, const std::set<Entry>& model) {
        Status s = index->Check();
        ASSERT_TRUE(s.ok()) << s.message();
        auto walked = Walk(index, tag);
        ASSERT_EQ(walked, std::vector<Entry>(model.begin(), model.end()));

        auto it = index->NewIterator(tag);
        const uint16_t key_length = index->tags()[size_t(tag)].key_length;
        for (int probe = 0; probe < 40; ++probe) {
            std::string key = RandomKey(key_length);
            uint32_t recno = rng_() % 50;
            // Exact (key, recno).
            ASSERT_TRUE(it->Seek(key, recno).ok());
            auto want = model.lower_bound({key, recno});
            ASSERT_EQ(it->Valid(), want != model.end());
            if (it->Valid()) {
                EXPECT_EQ(it->key(), want->first);
                EXPECT_EQ(it->recno(), want->second);
            }
            // Prefix: the first key that is >= the prefix.
            std::string prefix = key.substr(0, rng_() % 6);
            ASSERT_TRUE(it->Seek(prefix).ok());
            auto first = std::find_if(model.begin(), model.end(), [&](const Entry& e) {
                return e.first.compare(0, prefix.size(), prefix) >= 0;
            });
            ASSERT_EQ(it->Valid(), first != model.end()) << prefix;
            if (it->Valid()) {
                EXPECT_EQ(it->key(), first->first);
                EXPECT_EQ(it->recno(), first->second);
            }
        }
    }

    std::mt19937 rng_;
};

TEST_P(IndexModelTest, AgreesWithModel) {
    const PropertyCase& c = GetParam();
    rng_.seed(c.seed);
    testing::TempDir dir;
    const std::string path = dir.File("t.cdx");
    std::vector<TagDefinition> tags = {
        {"MAIN", "LEFT(NAME," + std::to_string(c.key_length) + ")", c.key_length},
        {"SHORT", "CODE", 10}};
    // Two tags in one file share the page space and the free pages.
    std::set<Entry> model[2];
    std::vector<std::vector<IndexEntry>> initial(2);
    for (int i = 0; i < 300; ++i) {
        for (int t = 0; t < 2; ++t) {
            Entry e{RandomKey(tags[size_t(t)].key_length), 1 + rng_() % c.max_recno};
            if (model[t].insert(e).second) initial[size_t(t)].push_back({e.first, e.second});
        }
    }
    Status s = CompoundIndex::Build(path, tags, initial);
    ASSERT_TRUE(s.ok()) << s.message();

    std::unique_ptr<CompoundIndex> index;
    auto open = [&] {
        Status opened = CompoundIndex::Open(path, &index);
        ASSERT_TRUE(opened.ok()) << opened.message();
        if (c.cache_pages != 0) static_cast<CdxIndex*>(index.get())->SetCachePages(c.cache_pages);
        index->DeferInserts(c.defer_budget);
    };
    open();
    for (int batch = 0; batch < c.batches; ++batch) {
        // The last batches mostly erase, down to an empty tag and back up.
        const bool draining = batch >= c.batches - 2;
        for (int op = 0; op < c.ops_per_batch; ++op) {
            const int t = rng_() % 4 == 0 ? 1 : 0;
            const uint16_t key_length = tags[size_t(t)].key_length;
            const bool erase =
                !model[t].empty() && (draining ? rng_() % 10 < 9 : rng_() % c.erase_one_in == 0);
            if (erase) {
                auto victim = model[t].begin();
                std::advance(victim, rng_() % model[t].size());
                s = index->Erase(t, victim->first, victim->second);
                ASSERT_TRUE(s.ok()) << s.message();
                model[t].erase(victim);
            } else {
                Entry e{RandomKey(key_length), 1 + rng_() % c.max_recno};
                // A queued duplicate is reported later, by whatever applies the queue.
                if (c.defer_budget != 0 && model[t].count(e)) continue;
                s = index->Insert(t, e.first, e.second);
                if (model[t].count(e)) {
                    EXPECT_EQ(s.kind(), Status::Kind::kInvalidArgument);
                } else {
                    ASSERT_TRUE(s.ok()) << s.message();
                    model[t].insert(e);
                }
            }
        }
        // Erasing an absent entry is NotFound and changes nothing.
        EXPECT_EQ(index->Erase(0, std::string(c.key_length, '~'), 1).kind(),
                  Status::Kind::kNotFound);
        for (int t = 0; t < 2; ++t) ExpectMatchesModel(index.get(), t, model[t]);
        if (batch % 2 == 1) {
            ASSERT_TRUE(index->Flush().ok());
            index.reset();
            open();
            for (int t = 0; t < 2; ++t) ExpectMatchesModel(index.get(), t, model[t]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    KeyLengths, IndexModelTest,
    ::testing::Values(PropertyCase{10, 1, 1000, 6, 800}, PropertyCase{25, 2, 100000, 6, 800},
                      PropertyCase{25, 3, 30, 6, 800}, PropertyCase{100, 4, 5000, 6, 600},
                      PropertyCase{240, 5, 60000, 6, 500}, PropertyCase{240, 6, 3000000, 6, 500},
                      PropertyCase{1, 7, 200, 4, 300}, PropertyCase{25, 8, 100000, 6, 800, 16},
                      PropertyCase{240, 9, 60000, 6, 500, 16},
                      // Queued inserts: applied a few at a time, and in long merged runs.
                      PropertyCase{25, 10, 100000, 6, 800, 0, 300, 3},
                      PropertyCase{10, 11, 1000, 6, 1500, 0, 1 << 20, 1000},
                      PropertyCase{100, 12, 5000, 6, 1500, 16, 1 << 20, 1000}),
    [](const auto& info) {
        return "Key" + std::to_string(info.param.key_length) + "Seed" +
               std::to_string(info.param.seed);
    });

}  // namespace
}  // namespace zenolt::cdx
