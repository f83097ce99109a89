#include "browse/EntryFinder.h"

#include <QString>

#include "browse/DiskContents.h"

namespace zenolt::browse {

namespace {

constexpr size_t kBatch = 64;

std::u32string Folded(std::string_view utf8, bool fold) {
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (fold) text = text.toCaseFolded();
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// * any run, ? one character; the whole name must match.
bool Glob(std::u32string_view pattern, std::u32string_view name) {
    size_t p = 0, n = 0, star = std::u32string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (star != std::u32string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

}  // namespace

NameMatcher::NameMatcher(const FindOptions& options)
    : wildcards_(options.text.find_first_of("*?") != std::string::npos),
      whole_(options.whole_name),
      fold_(!options.match_case) {
    pattern_ = Folded(options.text, fold_);
}

bool NameMatcher::Matches(std::string_view stored) const {
    // A folder's name is stored behind a "\".
    if (!stored.empty() && stored.front() == '\\') stored.remove_prefix(1);
    const std::u32string name = Folded(stored, fold_);
    if (wildcards_) return Glob(pattern_, name);
    if (whole_) return name == pattern_;
    return name.find(pattern_) != std::u32string::npos;
}

bool PassesFilters(const FindOptions& o, const FoundHit& hit) {
    if (hit.folder ? !o.folders : hit.archived ? !o.archived : !o.files) return false;
    if (o.min_size || o.max_size) {
        if (!hit.size || hit.folder) return false;
        if (o.min_size && *hit.size < *o.min_size) return false;
        if (o.max_size && *hit.size > *o.max_size) return false;
    }
    const auto key = [](const DbfDate& d) { return d.year * 10000 + d.month * 100 + d.day; };
    if (!o.after.IsEmpty() || !o.before.IsEmpty()) {
        if (hit.date.IsEmpty()) return false;
        if (!o.after.IsEmpty() && key(hit.date) < key(o.after)) return false;
        if (!o.before.IsEmpty() && key(hit.date) > key(o.before)) return false;
    }
    if (!o.box.empty() && hit.box != o.box) return false;
    return true;
}

void ScanningFinder::Find(const FindOptions& options, const HitSink& sink,
                          const std::atomic<bool>& cancel) {
    const NameMatcher matcher(options);
    CatalogueReader catalogue = catalogue_.Read();
    std::vector<FoundHit> batch;
    FileRecord r;
    TableCursor f = options.disk.empty() ? catalogue.AllFiles() : catalogue.DiskFiles(options.disk);
    for (; !f.Eof() && !cancel.load(std::memory_order_relaxed); f.Next()) {
        if (f.Deleted()) continue;
        f.ReadFile(&r);
        if (!matcher.Matches(r.filename)) continue;
        FoundHit hit;
        hit.recno = f.RecNo();
        hit.folder = !r.filename.empty() && r.filename.front() == '\\' &&
                     (r.type == "Sub" || (r.attr & 16) != 0);
        hit.archived = !hit.folder && r.comments.starts_with(kArchivedWithin);
        hit.disk = r.diskname;
        hit.box = r.boxname;
        hit.name = hit.folder ? r.filename.substr(1) : r.filename;
        hit.path = hit.folder ? r.subdirectory + hit.name + "\\" : r.subdirectory + r.filename;
        if (hit.archived) hit.path = r.comments.substr(16) + " \\ " + r.filename;
        hit.size = r.size;
        hit.date = r.datetime;
        if (!PassesFilters(options, hit)) continue;
        batch.push_back(std::move(hit));
        if (batch.size() >= kBatch) {
            sink(std::move(batch));
            batch.clear();
        }
    }
    if (!batch.empty() && !cancel.load()) sink(std::move(batch));
    catalogue.Close();
}

}  // namespace zenolt::browse
