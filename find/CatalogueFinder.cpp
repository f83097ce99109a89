#include "find/CatalogueFinder.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "find/NameMatcher.h"
#include "platform/Text.h"
#include "store/Catalogue.h"

namespace zenolt::find {
namespace {

constexpr std::string_view kArchivedPrefix = "Archived within ";
constexpr int kAttrDirectory = 16;

// A title as DISKNAME or BOXNAME stores it.
std::string StoredTitle(std::string_view title) {
    return std::string(TrimTrailingBlanks(CutUtf8ToBytes(title, size_t(kTitleWidth))));
}

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

NameMatcher::Mode ModeOf(const FindQuery& q) {
    const bool wild =
        q.wildcards == FindQuery::Wildcards::kOn ||
        (q.wildcards == FindQuery::Wildcards::kAuto && NameMatcher::HasWildcards(q.text));
    if (wild) return NameMatcher::Mode::kWildcard;
    return q.whole_name ? NameMatcher::Mode::kWholeName : NameMatcher::Mode::kSubstring;
}

// Walks every visible entry of the catalogue in record order, with its disk's box and, for an
// archive entry, its archive. visit returns false to stop.
template <typename Visit>
void WalkEntries(Catalogue& catalogue, const std::atomic<bool>* cancel, Visit visit) {
    CatalogueReader reader = catalogue.Read();
    std::unordered_map<std::string, std::string> boxes;
    for (const DiskRow& d : reader.Disks()) boxes.emplace(d.diskname, d.boxname);
    FoundEntry e;
    FileRecord r;
    std::string last_file_disk, last_file_path;  // the archive that entries follow
    for (TableCursor f = reader.AllFiles(); !f.Eof(); f.Next()) {
        if (Cancelled(cancel)) break;
        if (f.Deleted()) continue;
        f.ReadFile(&r);
        e.recno = f.RecNo();
        e.kind = KindOf(r.filename, r.attr, r.comments);
        e.name.assign(e.kind == kFolderEntry ? std::string_view(r.filename).substr(1)
                                             : std::string_view(r.filename));
        if (e.kind == kFileEntry) {
            last_file_disk = r.diskname;
            last_file_path = r.subdirectory + r.filename;
        }
        e.archive.clear();
        if (e.kind == kArchivedEntry && last_file_disk == r.diskname) e.archive = last_file_path;
        const auto box = boxes.find(r.diskname);
        e.box = box != boxes.end() ? box->second : r.boxname;
        e.disk = r.diskname;
        e.folder = r.subdirectory;
        e.size = e.kind == kFolderEntry ? std::nullopt : r.size;
        e.date = r.datetime;
        e.attr = r.attr;
        e.comments = r.comments;
        if (!visit(e)) break;
    }
    reader.Close();
}

// The query's filters other than the name.
class EntryFilter {
public:
    explicit EntryFilter(const FindQuery& q) : q_(q) {
        if (q.disk) disk_ = StoredTitle(*q.disk);
        if (q.box) box_ = StoredTitle(*q.box);
    }

    bool Passes(const FoundEntry& e) const {
        if ((q_.kinds & e.kind) == 0) return false;
        if (disk_ && e.disk != *disk_) return false;
        if (box_ && e.box != *box_) return false;
        if (q_.min_size || q_.max_size) {
            if (!e.size) return false;
            if (q_.min_size && *e.size < *q_.min_size) return false;
            if (q_.max_size && *e.size > *q_.max_size) return false;
        }
        if (q_.after || q_.before) {
            if (e.date.IsEmpty()) return false;
            const auto key = [](const DbfDate& d) {
                return d.year * 10000 + d.month * 100 + d.day;
            };
            if (q_.after && key(e.date) < key(*q_.after)) return false;
            if (q_.before && key(e.date) > key(*q_.before)) return false;
        }
        return true;
    }

private:
    const FindQuery& q_;
    std::optional<std::string> disk_, box_;
};

Status Guarded(const std::function<void()>& body) {
    try {
        body();
        return Status::Ok();
    } catch (const ZenoltError& e) {
        return e.status();
    } catch (const std::bad_alloc&) {
        return Status::Limit("not enough memory for the search");
    }
}

}  // namespace

EntryKind KindOf(std::string_view filename, int attr, std::string_view comments) {
    if (comments.starts_with(kArchivedPrefix)) return kArchivedEntry;
    if (filename.starts_with('\\') && (attr & kAttrDirectory) != 0) return kFolderEntry;
    return kFileEntry;
}

std::string FoundEntry::Path() const {
    if (kind == kArchivedEntry && !archive.empty()) return archive + "\\" + name;
    return folder + name;
}

CatalogueFinder::CatalogueFinder(Catalogue& catalogue) : catalogue_(catalogue) {}

Status CatalogueFinder::Find(const FindQuery& query, const FoundCallback& found,
                             const std::atomic<bool>* cancel) {
    return Guarded([&] {
        const NameMatcher matcher(query.text, query.case_sensitive, ModeOf(query));
        const EntryFilter filter(query);
        WalkEntries(catalogue_, cancel, [&](const FoundEntry& e) {
            if (!filter.Passes(e) || !matcher.Matches(e.name)) return true;
            return found(e);
        });
    });
}

Status CatalogueFinder::Count(const FindQuery& query, uint64_t* count,
                              const std::atomic<bool>* cancel) {
    *count = 0;
    return Find(
        query,
        [count](const FoundEntry&) {
            ++*count;
            return true;
        },
        cancel);
}

Status CatalogueFinder::Duplicates(int64_t min_size, const DuplicateCallback& found,
                                   const std::atomic<bool>* cancel) {
    return Guarded([&] {
        // Keys (-size, name): largest first, then by name.
        std::map<std::pair<int64_t, std::string>, std::vector<FoundEntry>> groups;
        WalkEntries(catalogue_, cancel, [&](const FoundEntry& e) {
            if (e.kind == kFolderEntry || !e.size || *e.size < min_size) return true;
            groups[{-*e.size, e.name}].push_back(e);
            return true;
        });
        if (Cancelled(cancel)) return;
        for (auto it = groups.begin(); it != groups.end(); ++it) {
            std::set<std::string_view> disks;
            for (const FoundEntry& e : it->second) disks.insert(e.disk);
            if (disks.size() < 2) continue;
            DuplicateGroup g{it->first.second, -it->first.first, std::move(it->second)};
            if (!found(g) || Cancelled(cancel)) return;
        }
    });
}

}  // namespace zenolt::find
