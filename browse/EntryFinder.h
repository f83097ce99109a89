#pragma once
// The find bar's search behind one small interface: the window streams what a finder reports and
// cancels it when the text changes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/Catalogue.h"

namespace zenolt::browse {

struct FindOptions {
    std::string text;  // a substring; wildcards * and ? when it holds them
    bool match_case = false;
    bool whole_name = false;
    bool files = true;
    bool folders = true;
    bool archived = true;
    std::optional<int64_t> min_size, max_size;
    DbfDate after, before;           // empty: no bound
    std::string disk;                // "": every disk
    std::optional<std::string> box;  // none: every box; "": disks in no box
};

struct FoundHit {
    uint32_t recno = 0;
    std::string disk, box;
    std::string path;  // SUBDIRECTO + name (an archive entry: its archive's comment)
    std::string name;
    std::optional<int64_t> size;
    DbfDate date;
    bool folder = false;
    bool archived = false;
};

// Called with each batch of hits, from the finder's thread.
using HitSink = std::function<void(std::vector<FoundHit>&& hits)>;

class EntryFinder {
public:
    virtual ~EntryFinder() = default;
    // Reports every hit, in batches, until done or cancel is set; throws ZenoltError when the
    // catalogue cannot be read. May run on a thread of its own: it opens its own handle.
    virtual void Find(const FindOptions& options, const HitSink& sink,
                      const std::atomic<bool>& cancel) = 0;
};

// The find engine (find/CatalogueFinder.h) behind the interface: hits in batches, the first
// one as soon as there is one, later ones at most every few milliseconds.
class CatalogueEntryFinder : public EntryFinder {
public:
    explicit CatalogueEntryFinder(Catalogue& catalogue) : catalogue_(catalogue) {}
    void Find(const FindOptions& options, const HitSink& sink,
              const std::atomic<bool>& cancel) override;

private:
    Catalogue& catalogue_;
};

}  // namespace zenolt::browse
