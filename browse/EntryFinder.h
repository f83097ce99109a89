#pragma once
// The find bar's search behind one small interface: the window streams what a finder reports and
// cancels it when the text changes. ScanningFinder is the plain one (a walk over Files); a finder
// with an index takes its place without the window changing.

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
    DbfDate after, before;  // empty: no bound
    std::string disk;       // "": every disk
    std::string box;        // "": every box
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

// Whether a stored name matches the text as options say (case folding is Unicode-aware).
class NameMatcher {
public:
    explicit NameMatcher(const FindOptions& options);
    bool Matches(std::string_view name) const;

private:
    std::u32string pattern_;
    bool wildcards_ = false;
    bool whole_ = false;
    bool fold_ = true;
};

// A walk over every Files record, marked ones left out.
class ScanningFinder : public EntryFinder {
public:
    explicit ScanningFinder(Catalogue& catalogue) : catalogue_(catalogue) {}
    void Find(const FindOptions& options, const HitSink& sink,
              const std::atomic<bool>& cancel) override;

private:
    Catalogue& catalogue_;
};

// Whether a record passes the options' filters other than the name.
bool PassesFilters(const FindOptions& options, const FoundHit& hit);

}  // namespace zenolt::browse
