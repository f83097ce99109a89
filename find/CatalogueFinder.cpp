/*
 * Answers name searches, counts and duplicate lists over the catalogue's file records, either by
 * walking every record or through a NameIndex. Both paths fill FoundEntry the same way: kind,
 * name, box taken from the Disks rows, folder, size, date and, for archived entries, the path of
 * the archive they came from. The index path filters in two stages: IndexQuery::Passes decides
 * from index data alone, then EntryReader loads the record and PassesRecord checks what only the
 * record holds. Each public call runs inside Guarded, which turns ZenoltError and bad_alloc into a
 * Status. A non-null cancel flag is polled throughout.
 */
#include "find/CatalogueFinder.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "find/CaseFold.h"
#include "find/NameIndex.h"
#include "find/NameMatcher.h"
#include "find/NameScan.h"
#include "platform/Text.h"
#include "store/Catalogue.h"

namespace zenolt::find {
namespace {

// A comments field starting with this text marks an entry listed from inside an archive.
constexpr std::string_view kArchivedPrefix = "Archived within ";
constexpr int kAttrDirectory = 16;

// A title as DISKNAME or BOXNAME stores it.
std::string StoredTitle(std::string_view title) {
    // A title typed in a query is cut to kTitleWidth bytes and stripped of trailing blanks, so it
    // compares equal to the stored one.
    return std::string(TrimTrailingBlanks(CutUtf8ToBytes(title, size_t(kTitleWidth))));
}

bool Cancelled(const std::atomic<bool>* cancel) {
    // A null cancel pointer means the search cannot be cancelled; a relaxed load is enough because
    // only the flag itself is read.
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
    // An entry's box comes from its disk's Disks row; the record's own boxname is used only for a
    // disk that has no row.
    std::unordered_map<std::string, std::string> boxes;
    for (const DiskRow& d : reader.Disks()) boxes.emplace(d.diskname, d.boxname);
    FoundEntry e;
    FileRecord r;
    // Archived entries follow their archive in record order, so an archived entry takes the path
    // of the last plain file seen on the same disk, or none.
    std::string last_file_disk, last_file_path;  // the archive that entries follow
    for (TableCursor f = reader.AllFiles(); !f.Eof(); f.Next()) {
        if (Cancelled(cancel)) break;
        if (f.Deleted()) continue;
        f.ReadFile(&r);
        e.recno = f.RecNo();
        e.kind = KindOf(r.filename, r.attr, r.comments);
        // Folder records store the name behind a leading backslash, which is dropped here.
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
        // Folders get no size, so size filters and duplicate search leave them out.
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
        // kinds is a bit set of EntryKind values.
        if ((q_.kinds & e.kind) == 0) return false;
        if (disk_ && e.disk != *disk_) return false;
        if (box_ && e.box != *box_) return false;
        if (q_.min_size || q_.max_size) {
            // An entry without a size fails any size bound.
            if (!e.size) return false;
            if (q_.min_size && *e.size < *q_.min_size) return false;
            if (q_.max_size && *e.size > *q_.max_size) return false;
        }
        if (q_.after || q_.before) {
            if (e.date.IsEmpty()) return false;
            const auto key = [](const DbfDate& d) {
                // year*10000 + month*100 + day sorts like the calendar, because month and day stay
                // below 100.
                return d.year * 10000 + d.month * 100 + d.day;
            };
            if (q_.after && key(e.date) < key(*q_.after)) return false;
            if (q_.before && key(e.date) > key(*q_.before)) return false;
        }
        return true;
    }

private:
    // Held by reference, so the query must outlive the filter.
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
        // Only these two exception types become a Status; any other propagates to the caller.
        return Status::Limit("not enough memory for the search");
    }
}

}  // namespace

EntryKind KindOf(std::string_view filename, int attr, std::string_view comments) {
    // The archive prefix is tested first, so an archived entry stays archived even with a
    // backslash name and the directory bit.
    if (comments.starts_with(kArchivedPrefix)) return kArchivedEntry;
    if (filename.starts_with('\\') && (attr & kAttrDirectory) != 0) return kFolderEntry;
    return kFileEntry;
}

std::string FoundEntry::Path() const {
    // An archived entry whose archive is known is shown as archive path, backslash, name;
    // everything else as folder plus name.
    if (kind == kArchivedEntry && !archive.empty()) return archive + "\\" + name;
    return folder + name;
}

CatalogueFinder::CatalogueFinder(Catalogue& catalogue, bool use_index)
    : catalogue_(catalogue), use_index_(use_index) {}

namespace {

// The walk of the table itself: every entry read and compared.
void WalkFind(Catalogue& catalogue, const FindQuery& query, const FoundCallback& found,
              const std::atomic<bool>* cancel) {
    const NameMatcher matcher(query.text, query.case_sensitive, ModeOf(query));
    const EntryFilter filter(query);
    WalkEntries(catalogue, cancel, [&](const FoundEntry& e) {
        if (!filter.Passes(e) || !matcher.Matches(e.name)) return true;
        return found(e);
    });
}

void WalkDuplicates(Catalogue& catalogue, int64_t min_size, const DuplicateCallback& found,
                    const std::atomic<bool>* cancel) {
    // Keys (-size, name): largest first, then by name.
    std::map<std::pair<int64_t, std::string>, std::vector<FoundEntry>> groups;
    WalkEntries(catalogue, cancel, [&](const FoundEntry& e) {
        if (e.kind == kFolderEntry || !e.size || *e.size < min_size) return true;
        groups[{-*e.size, e.name}].push_back(e);
        return true;
    });
    // A cancelled walk leaves the groups partial, so none are reported.
    if (Cancelled(cancel)) return;
    for (auto& [key, entries] : groups) {
        std::set<std::string_view> disks;
        for (const FoundEntry& e : entries) disks.insert(e.disk);
        // Only a name and size found on at least two distinct disks form a group; copies on a
        // single disk do not.
        if (disks.size() < 2) continue;
        DuplicateGroup g{key.second, -key.first, std::move(entries)};
        if (!found(g) || Cancelled(cancel)) return;
    }
}

std::string DataFile(const Catalogue& catalogue, const char* name) {
    std::string dir = catalogue.DataDir();
    // A DataDir without a trailing slash gets one before the file name is appended.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + name;
}

// The index of the reader's table: the saved one when it is current, else built now and saved
// (a catalogue that cannot be written keeps it in memory for this call).
NameIndex CurrentIndex(Catalogue& catalogue, CatalogueReader& reader) {
    const std::string table = DataFile(catalogue, "Files.dbf");
    const std::string path = DataFile(catalogue, kNameIndexFile);
    TableStamp stamp;
    // A failure to stamp the table is thrown and turned into a Status by Guarded.
    ThrowIfError(StampTable(table, &stamp));
    NameIndex index;
    // A saved index is used when Load accepts it for this stamp; otherwise one is built from the
    // reader's records.
    if (index.Load(path, stamp)) return index;
    index = NameIndex::Build(reader, stamp);
    // A cache: failing to keep it costs the next call a rebuild. A racy one would not be
    // trusted by the next call, so it is not written at all.
    if (!index.racy()) index.Save(path);
    return index;
}

// The query as the index answers it.
class IndexQuery {
public:
    IndexQuery(const FindQuery& q, const NameIndex& index) : q_(q), index_(index) {
        mode_ = ModeOf(q);
        folded_ = Folded(q.text);
        if (mode_ == NameMatcher::Mode::kWildcard) {
            // The longest run without wildcards must be in every name the pattern matches.
            size_t start = 0;
            // The loop runs to i == size to close the last run. For example, "ab*cde?f" gives the
            // runs "ab", "cde" and "f", so the needle is "cde"; on a tie the first run is kept.
            for (size_t i = 0; i <= folded_.size(); ++i) {
                if (i == folded_.size() || folded_[i] == '*' || folded_[i] == '?') {
                    if (i - start > needle_.size()) needle_ = folded_.substr(start, i - start);
                    start = i + 1;
                }
            }
        } else {
            // For whole-name and substring queries the needle is the whole folded text.
            needle_ = folded_;
        }
        // A case-sensitive matcher on the raw text; PassesRecord uses it only for case-sensitive
        // queries, after the folded match.
        exact_.emplace(q.text, true, mode_);
        // disk_ok_ stays empty when there is no disk or box filter, and Passes then skips the disk
        // test.
        if (q.disk || q.box) disk_ok_.assign(index.disk_count(), kYes);
        if (q.disk) {
            const std::string want = StoredTitle(*q.disk);
            for (uint32_t d = 0; d < index.disk_count(); ++d) {
                if (index.disk_title(d) != want) disk_ok_[d] = kNo;
            }
        }
    }

    // Box filter: the boxes of the disks as their Disks records hold them.
    void SetBoxes(const std::unordered_map<std::string, std::string>& boxes) {
        if (!q_.box) return;
        const std::string want = StoredTitle(*q_.box);
        for (uint32_t d = 0; d < index_.disk_count(); ++d) {
            if (disk_ok_[d] == kNo) continue;
            const auto it = boxes.find(index_.disk_title(d));
            // A disk without a Disks row gets kCheck, so its box is settled from the record's
            // boxname in PassesRecord. A disk with a row is settled here.
            disk_ok_[d] = it == boxes.end() ? kCheck : it->second == want ? kYes : kNo;
        }
    }

    const std::string& needle() const { return needle_; }
    // Needs the record to decide (the exact name, or the box of a disk without its record).
    bool NeedsRecord(uint32_t i) const {
        return q_.case_sensitive || (!disk_ok_.empty() && disk_ok_[index_.disk(i)] == kCheck);
    }

    // Everything the index can tell.
    bool Passes(uint32_t i) const {
        if ((q_.kinds & index_.kind(i)) == 0) return false;
        if (!disk_ok_.empty()) {
            const uint32_t d = index_.disk(i);
            // A disk number outside the table is rejected.
            if (d >= disk_ok_.size() || disk_ok_[d] == kNo) return false;
        }
        if (q_.min_size || q_.max_size) {
            const int64_t size = index_.file_size(i);
            // A negative size marks an entry without one, such as a folder.
            if (size < 0) return false;
            if (q_.min_size && size < *q_.min_size) return false;
            if (q_.max_size && size > *q_.max_size) return false;
        }
        if (q_.after || q_.before) {
            const uint32_t date = index_.date(i);
            // A date of 0 is an empty date, which fails any date bound.
            if (date == 0) return false;
            if (q_.after && date < DateKey(*q_.after)) return false;
            if (q_.before && date > DateKey(*q_.before)) return false;
        }
        switch (mode_) {
            case NameMatcher::Mode::kSubstring:
                return true;  // the scan found the needle in it (or the needle is empty)
            case NameMatcher::Mode::kWholeName:
                return index_.name(i) == folded_;
            case NameMatcher::Mode::kWildcard:
                // The pattern is matched against folded names; a case-sensitive query is checked
                // again against the stored name in PassesRecord.
                return WildcardMatch(folded_, index_.name(i));
        }
        return false;
    }

    // What only the record can tell.
    bool PassesRecord(const FoundEntry& e) const {
        if (q_.case_sensitive && !exact_->Matches(e.name)) return false;
        // The box is compared again for every entry, including disks already marked kYes.
        if (q_.box && e.box != StoredTitle(*q_.box)) return false;
        return true;
    }

private:
    enum : uint8_t { kNo, kYes, kCheck };
    static uint32_t DateKey(const DbfDate& d) {
        return uint32_t(d.year * 10000 + d.month * 100 + d.day);
    }

    const FindQuery& q_;
    const NameIndex& index_;
    NameMatcher::Mode mode_;
    std::string folded_, needle_;
    std::optional<NameMatcher> exact_;
    std::vector<uint8_t> disk_ok_;
};

// Calls visit(i) for each entry the index's scan offers, in order; stops when it returns false.
template <typename Visit>
void Candidates(const NameIndex& index, const std::string& needle, const std::atomic<bool>* cancel,
                Visit visit) {
    // An empty needle, or one holding bytes 0-7, falls back to offering every entry in index
    // order.
    if (needle.empty() ||
        needle.find_first_of(std::string_view("\0\1\2\3\4\5\6\7", 8)) != std::string::npos) {
        // No literal to look for (or one the kind bytes could fake): every entry.
        for (uint32_t i = 0; i < index.size(); ++i) {
            // Cancel is polled once every 65536 entries, so the check adds little to the scan.
            if ((i & 0xFFFF) == 0 && Cancelled(cancel)) return;
            if (!visit(i)) return;
        }
        return;
    }
    uint32_t hint = 0;
    uint32_t seen = 0;
    bool going = true;
    for (const auto& [begin, end] : index.RangesFor(needle)) {
        ForEachNameHolding(begin, end, needle, [&](const char* hit) {
            // Cancel is polled once every 4096 hits.
            if ((++seen & 0xFFF) == 0 && Cancelled(cancel)) return going = false;
            // hint carries the previous hit's entry into the next lookup as its starting point.
            hint = index.EntryAt(hit, hint);
            // going keeps visit's answer, so a stop also ends the loop over the ranges.
            return going = visit(hint);
        });
        if (!going) return;
    }
}

// The entry of index entry i, read from its record.
class EntryReader {
public:
    EntryReader(CatalogueReader& reader) : reader_(reader) {
        for (const DiskRow& d : reader.Disks()) boxes_.emplace(d.diskname, d.boxname);
    }
    const std::unordered_map<std::string, std::string>& boxes() const { return boxes_; }

    bool Read(const NameIndex& index, uint32_t i, FoundEntry* e) {
        bool deleted = false;
        const std::optional<FileRecord> r = reader_.FileAt(index.recno(i), &deleted);
        // A missing or deleted record skips the entry rather than failing the search.
        if (!r || deleted) return false;  // the index is current: not expected
        e->recno = index.recno(i);
        e->kind = KindOf(r->filename, r->attr, r->comments);
        e->name = e->kind == kFolderEntry ? r->filename.substr(1) : r->filename;
        e->disk = r->diskname;
        const auto box = boxes_.find(r->diskname);
        e->box = box != boxes_.end() ? box->second : r->boxname;
        e->folder = r->subdirectory;
        e->size = e->kind == kFolderEntry ? std::nullopt : r->size;
        e->date = r->datetime;
        e->attr = r->attr;
        e->comments = r->comments;
        e->archive.clear();
        // An owner of 0 means no archive. The archive's path is cached by record number, so a run
        // of entries from one archive reads its record only once.
        if (const uint32_t owner = index.owner(i); owner != 0 && e->kind == kArchivedEntry) {
            if (owner != archive_recno_) {
                const std::optional<FileRecord> a = reader_.FileAt(owner);
                archive_recno_ = owner;
                // An unreadable owner record leaves the path empty, and Path() then falls back to
                // folder plus name.
                archive_path_ = a ? a->subdirectory + a->filename : std::string();
            }
            e->archive = archive_path_;
        }
        return true;
    }

private:
    CatalogueReader& reader_;
    std::unordered_map<std::string, std::string> boxes_;
    uint32_t archive_recno_ = 0;
    std::string archive_path_;
};

void IndexFind(Catalogue& catalogue, const FindQuery& query, const FoundCallback& found,
               const std::atomic<bool>* cancel) {
    CatalogueReader reader = catalogue.Read();
    const NameIndex index = CurrentIndex(catalogue, reader);
    EntryReader entries(reader);
    IndexQuery q(query, index);
    // Must follow construction, which sized disk_ok_ when a box filter is set.
    q.SetBoxes(entries.boxes());
    FoundEntry e;
    Candidates(index, q.needle(), cancel, [&](uint32_t i) {
        if (!q.Passes(i)) return true;
        if (!entries.Read(index, i, &e) || !q.PassesRecord(e)) return true;
        // Cancel is also checked after each reported entry.
        return found(e) && !Cancelled(cancel);
    });
    reader.Close();
}

uint64_t CountIn(const NameIndex& index, const FindQuery& query, const std::atomic<bool>* cancel) {
    IndexQuery q(query, index);
    uint64_t count = 0;
    Candidates(index, q.needle(), cancel, [&](uint32_t i) {
        if (q.Passes(i)) ++count;
        return true;
    });
    return count;
}

}  // namespace

Status CatalogueFinder::Find(const FindQuery& query, const FoundCallback& found,
                             const std::atomic<bool>* cancel) {
    return Guarded([&] {
        if (use_index_) {
            IndexFind(catalogue_, query, found, cancel);
        } else {
            WalkFind(catalogue_, query, found, cancel);
        }
    });
}

Status CatalogueFinder::Count(const FindQuery& query, uint64_t* count,
                              const std::atomic<bool>* cancel) {
    *count = 0;
    // Case-sensitive queries and box filters need the records through PassesRecord, so only other
    // queries are counted from the index alone.
    if (use_index_ && !query.case_sensitive && !query.box) {
        // The index alone answers: when it is current, no table is opened and no lock taken.
        // (A writer changes the table's stamp before anything else a count could see.)
        return Guarded([&] {
            TableStamp stamp;
            NameIndex index;
            // If stamping or loading fails, the index is built or loaded under a reader instead.
            if (StampTable(DataFile(catalogue_, "Files.dbf"), &stamp).ok() &&
                index.Load(DataFile(catalogue_, kNameIndexFile), stamp)) {
                *count = CountIn(index, query, cancel);
                return;
            }
            CatalogueReader reader = catalogue_.Read();
            const NameIndex built = CurrentIndex(catalogue_, reader);
            // CountIn reads only the index, so the reader is closed before counting.
            reader.Close();
            *count = CountIn(built, query, cancel);
        });
    }
    // Any other count goes through Find and its full filtering, one callback per entry.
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
        if (!use_index_) {
            WalkDuplicates(catalogue_, min_size, found, cancel);
            return;
        }
        CatalogueReader reader = catalogue_.Read();
        const NameIndex index = CurrentIndex(catalogue_, reader);
        // Candidates share size and folded name and lie on two disks; the records then split
        // them by the names as stored.
        std::vector<uint32_t> order;
        for (uint32_t i = 0; i < index.size(); ++i) {
            if (index.kind(i) != kFolderEntry && index.file_size(i) >= min_size) order.push_back(i);
        }
        // Indexed by entry number, so the comparator compares views looked up once instead of
        // calling index.name on every compare.
        std::vector<std::string_view> names(index.size());  // each found once, not per compare
        for (const uint32_t i : order) names[i] = index.name(i);
        // Larger sizes come first, then folded names; the stable sort keeps index order among
        // equal keys.
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            if (index.file_size(a) != index.file_size(b))
                return index.file_size(a) > index.file_size(b);
            return names[a] < names[b];
        });
        EntryReader entries(reader);
        std::vector<DuplicateGroup> groups;  // of one size, to be put in name order
        int64_t group_size = -1;
        const auto flush = [&] {
            std::sort(
                groups.begin(), groups.end(),
                [](const DuplicateGroup& a, const DuplicateGroup& b) { return a.name < b.name; });
            for (const DuplicateGroup& g : groups) {
                if (!found(g) || Cancelled(cancel)) return false;
            }
            groups.clear();
            return true;
        };
        for (size_t start = 0; start < order.size();) {
            if (Cancelled(cancel)) return;
            size_t end = start + 1;
            bool two_disks = false;
            // Extends a run of equal size and folded name; two_disks becomes true once any member
            // lies on a disk other than the first member's.
            while (end < order.size() &&
                   index.file_size(order[end]) == index.file_size(order[start]) &&
                   names[order[end]] == names[order[start]]) {
                two_disks = two_disks || index.disk(order[end]) != index.disk(order[start]);
                ++end;
            }
            if (two_disks) {
                // Groups are held per size and sent in stored-name order when the size changes,
                // because folded-name order can differ from stored-name order.
                if (index.file_size(order[start]) != group_size && !flush()) return;
                group_size = index.file_size(order[start]);
                std::map<std::string, std::vector<FoundEntry>> by_name;
                std::vector<uint32_t> members(order.begin() + long(start),
                                              order.begin() + long(end));
                // Sorted index positions, so each group lists its entries in that order.
                std::sort(members.begin(), members.end());  // catalogue order
                FoundEntry e;
                for (const uint32_t i : members) {
                    // The records split a run by their exact stored names: "README" and "readme"
                    // share a run but become separate groups, and each needs two disks of its own.
                    if (entries.Read(index, i, &e)) by_name[e.name].push_back(e);
                }
                for (auto& [name, list] : by_name) {
                    std::set<std::string_view> disks;
                    for (const FoundEntry& x : list) disks.insert(x.disk);
                    if (disks.size() >= 2) groups.push_back({name, group_size, std::move(list)});
                }
            }
            start = end;
        }
        // Sends the groups of the last size; its result is not needed because nothing follows.
        flush();
        reader.Close();
    });
}

}  // namespace zenolt::find
