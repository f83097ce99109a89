/*
 * Adapts the catalogue find engine to the EntryFinder interface: options become a find::FindQuery,
 * each found entry becomes a FoundHit, and hits are gathered into batches for the sink. Find opens
 * its own Catalogue on the same data directory and walks it with find::CatalogueFinder. A batch is
 * flushed on the first hit, at 256 hits, or once 15 ms have passed since the last flush. Whatever
 * remains is flushed at the end unless the search was cancelled, and then a failing status is
 * thrown.
 */
#include "browse/EntryFinder.h"

#include <chrono>

#include "find/CatalogueFinder.h"
#include "store/Catalogue.h"

namespace zenolt::browse {

namespace {

constexpr size_t kMaxBatch = 256;
constexpr auto kBatchInterval = std::chrono::milliseconds(15);

find::FindQuery QueryOf(const FindOptions& o) {
    find::FindQuery q;
    q.text = o.text;
    q.case_sensitive = o.match_case;
    q.whole_name = o.whole_name;
    // One flag bit per enabled option; files and folders alone give kFileEntry | kFolderEntry, and
    // all three off give 0.
    q.kinds = (o.files ? find::kFileEntry : 0u) | (o.folders ? find::kFolderEntry : 0u) |
              (o.archived ? find::kArchivedEntry : 0u);
    // An empty disk leaves q.disk unset, so every disk matches; empty dates below likewise leave
    // no bound.
    if (!o.disk.empty()) q.disk = o.disk;
    q.box = o.box;
    q.min_size = o.min_size;
    q.max_size = o.max_size;
    if (!o.after.IsEmpty()) q.after = o.after;
    if (!o.before.IsEmpty()) q.before = o.before;
    return q;
}

FoundHit HitOf(const find::FoundEntry& e) {
    FoundHit hit;
    hit.recno = e.recno;
    hit.disk = e.disk;
    hit.box = e.box;
    hit.path = e.Path();
    hit.name = e.name;
    hit.size = e.size;
    hit.date = e.date;
    hit.folder = e.kind == find::kFolderEntry;
    hit.archived = e.kind == find::kArchivedEntry;
    return hit;
}

}  // namespace

void CatalogueEntryFinder::Find(const FindOptions& options, const HitSink& sink,
                                const std::atomic<bool>& cancel) {
    using Clock = std::chrono::steady_clock;
    std::vector<FoundHit> batch;
    Clock::time_point last = Clock::now();
    bool first = true;
    const auto flush = [&] {
        // The sink receives the moved vector; clear() puts batch back into a known empty state for
        // reuse.
        if (batch.empty()) return;
        sink(std::move(batch));
        batch.clear();
        last = Clock::now();
        first = false;
    };
    // A catalogue object of this thread's own: the window's may ask the user questions (a
    // missing table), which only the window's thread may do.
    Catalogue own(catalogue_.DataDir());
    find::CatalogueFinder finder(own);
    const Status status = finder.Find(
        QueryOf(options),
        [&](const find::FoundEntry& e) {
            batch.push_back(HitOf(e));
            // The first hit goes at once: the user sees something while the walk goes on.
            if (first || batch.size() >= kMaxBatch || Clock::now() - last >= kBatchInterval) {
                flush();
            }
            // Returning false stops the walk once cancel is set.
            return !cancel.load(std::memory_order_relaxed);
        },
        &cancel);
    // A cancelled search drops its pending hits instead of delivering them.
    if (!cancel.load()) flush();
    // Thrown after the flush, so hits found before the error still reach the sink.
    ThrowIfError(status);
}

}  // namespace zenolt::browse
