/*
 * Drives one table as a work area: Open ties a DbfTable to its compound index and repairs or
 * rebuilds them when a dirty marker or a swap file shows an unclean end, and tags_ mirrors the
 * index's tags. Navigation (GoTop, Skip, Seek, Go) takes candidates from a WalkSource that
 * SetupSource picks for the current order and query, and Settle filters them into recno_ and
 * record_. Setters change record_ in an edit or append state, and Post writes it to the table and
 * to each tag after MarkDirty has created the marker that only a clean Close removes. Navigation
 * posts a pending record first.
 */
#include "store/WorkArea.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <tuple>

#include "platform/Text.h"
#include "store/FileIo.h"
#include "store/cdx/CompoundIndex.h"

namespace zenolt {

namespace {

// Keys a writer's index holds back before it inserts them (see OpenIndexFile).
constexpr size_t kQueuedKeyBytes = 2 << 20;

// Only blanks and tabs are stripped here, for the text of queries.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ASCII letters, digits and underscores only; a leading digit is accepted.
bool IsIdentifier(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// FIELD ="literal" (prefix) or FIELD =="literal" (equals): the literal runs from the first
// quote after the '=' to the last quote.
bool ParseQuery(std::string_view expr, std::string* field, std::string* literal, bool* equals) {
    // Example: ` name == "Ab" ` gives field NAME, literal Ab and equals true; `name="Ab"` gives
    // the same with equals false.
    expr = Trim(expr);
    size_t eq = expr.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view name = Trim(expr.substr(0, eq));
    std::string_view rest = Trim(expr.substr(eq + 1));
    *equals = !rest.empty() && rest.front() == '=';
    if (*equals) rest = Trim(rest.substr(1));
    // Quotes inside the literal are kept: `X="a"b"` gives the literal a"b.
    if (!IsIdentifier(name) || rest.size() < 2 || rest.front() != '"' || rest.back() != '"') {
        return false;
    }
    *field = AsciiUpper(name);
    *literal = std::string(rest.substr(1, rest.size() - 2));
    return true;
}

// "FIELD" or "LEFT(FIELD,n)", any case and spacing.
bool ParseKeyExpression(std::string_view expr, std::string* field, int* left) {
    // Blanks and NULs are dropped before matching, so "left( name , 10 )" reads as LEFT(NAME,10):
    // field NAME, left 10.
    std::string e;
    for (char c : expr) {
        if (c != ' ' && c != '\0') e.push_back(c);
    }
    e = AsciiUpper(e);
    *left = -1;
    if (e.rfind("LEFT(", 0) == 0 && e.back() == ')') {
        size_t comma = e.find(',');
        if (comma == std::string::npos) return false;
        *field = e.substr(5, comma - 5);
        std::string n = e.substr(comma + 1, e.size() - comma - 2);
        // The length must be 1 to 3 digits, which keeps stoi from throwing or overflowing.
        if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        *left = std::stoi(n);
        return IsIdentifier(*field) && *left > 0;
    }
    *field = e;
    return IsIdentifier(e);
}

// Swaps the extension for lower, upper-cased when the existing one starts with an upper-case
// letter: "DATA/CUST.DBF" gives "DATA/CUST.FPT" and "cust.dbf" gives "cust.fpt". A dot in a
// directory name is not an extension, and a path without one gets lower appended.
std::string SameCaseExtension(const std::string& path, const char* lower) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    std::string base = path;
    bool upper = false;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        upper = dot + 1 < path.size() && path[dot + 1] >= 'A' && path[dot + 1] <= 'Z';
        base.resize(dot);
    }
    return base + (upper ? AsciiUpper(lower) : std::string(lower));
}

ZenoltError FieldError(const std::string& table, std::string_view field) {
    return ZenoltError(Status::InvalidArgument(table + ": no field " + std::string(field)));
}

}  // namespace

// ---- walk sources

// Where a walk's candidate records come from. SetupSource() chooses one source for each order
// and query; the walk (GoTop, Skip, Seek, Settle) asks it for candidates without knowing which
// it is. A candidate of 0 ends the walk; Settle() skips the candidates the view does not accept.
class TWorkArea::WalkSource {
public:
    virtual ~WalkSource() = default;
    virtual Status Top(uint32_t* cand) = 0;
    virtual Status Advance(uint32_t* cand) = 0;  // the candidate after *cand
    // Back on record r after the index or the order changed: r itself while it is still in the
    // walk, else the candidate that follows the place r had.
    virtual Status Reposition(uint32_t r, uint32_t* cand) = 0;
};

// Every record, in record-number order.
class TWorkArea::PhysicalSource final : public WalkSource {
public:
    explicit PhysicalSource(const TWorkArea& area) : area_(area) {}
    Status Top(uint32_t* cand) override {
        *cand = area_.table_->record_count() > 0 ? 1 : 0;
        return Status::Ok();
    }
    Status Advance(uint32_t* cand) override {
        *cand = *cand < area_.table_->record_count() ? *cand + 1 : 0;
        return Status::Ok();
    }
    Status Reposition(uint32_t r, uint32_t* cand) override {
        *cand = r;
        return Status::Ok();
    }

private:
    const TWorkArea& area_;
};

// The records of an index range, sorted into the walk's order beforehand (a query on an indexed
// field under another order, or none).
class TWorkArea::ListSource final : public WalkSource {
public:
    // by_recno is true when the list is in record-number order, which lets Reposition use a binary
    // search.
    ListSource(std::vector<uint32_t> list, bool by_recno)
        : list_(std::move(list)), by_recno_(by_recno) {}
    Status Top(uint32_t* cand) override {
        pos_ = 0;
        *cand = list_.empty() ? 0 : list_[0];
        return Status::Ok();
    }
    Status Advance(uint32_t* cand) override {
        ++pos_;
        *cand = pos_ < list_.size() ? list_[pos_] : 0;
        return Status::Ok();
    }
    Status Reposition(uint32_t r, uint32_t* cand) override {
        if (by_recno_) {
            auto pos = std::lower_bound(list_.begin(), list_.end(), r);
            pos_ = size_t(pos - list_.begin());
            // Not in the range: continue with the next one in record order.
            if (pos == list_.end() || *pos != r) --pos_;
        } else {
            auto pos = std::find(list_.begin(), list_.end(), r);
            pos_ = size_t(pos - list_.begin());  // not in the range: the walk ends
        }
        *cand = r;
        return Status::Ok();
    }

private:
    std::vector<uint32_t> list_;
    bool by_recno_;
    size_t pos_ = 0;
};

// An index tag's keys in order, within the keys that begin with a range prefix (a query on the
// order's own field). Keys that fill a truncated tag may differ after it: such a run of equal
// keys is read whole and walked in whole-value order.
class TWorkArea::TagSource final : public WalkSource {
public:
    TagSource(const TWorkArea& area, int tag, std::string range_prefix)
        : area_(area), tag_(area.tags_[size_t(tag)]), range_prefix_(std::move(range_prefix)) {}

    Status Top(uint32_t* cand) override {
        it_ = area_.index_->NewIterator(tag_.cdx_tag);
        // With a range, the walk starts at the first key at or after the prefix; FromIterator ends
        // it at once if that key lies outside.
        Status s = range_prefix_.empty() ? it_->SeekToFirst() : it_->Seek(range_prefix_);
        if (!s.ok()) return s;
        return FromIterator(cand);
    }
    Status Advance(uint32_t* cand) override {
        if (!group_.empty()) {
            if (++group_pos_ < group_.size()) {
                *cand = group_[group_pos_];
                return Status::Ok();
            }
            return FromIterator(cand);  // the iterator already stands behind the run
        }
        // The iterator ran off its end, or Top has not run yet.
        if (!it_ || !it_->Valid()) {
            *cand = 0;
            return Status::Ok();
        }
        Status s = it_->Next();
        if (!s.ok()) return s;
        return FromIterator(cand);
    }
    Status Reposition(uint32_t r, uint32_t* cand) override {
        std::string rec;
        Status s = area_.table_->ReadRecord(r, &rec);
        if (!s.ok()) return s;
        std::string key = area_.KeyOf(tag_, rec);
        it_ = area_.index_->NewIterator(tag_.cdx_tag);
        // A truncated key that does not end in a blank is sought with record number 0, the start
        // of its run, because the run is walked in whole-value order; any other key is sought at
        // (key, r) directly.
        bool run = tag_.truncated && key.back() != ' ';
        s = it_->Seek(key, run ? 0 : r);
        if (s.ok()) s = FromIterator(cand);
        if (!s.ok()) return s;
        if (!group_.empty()) {
            // When r is not in the rebuilt run, the walk continues at the run's first record.
            auto pos = std::find(group_.begin(), group_.end(), r);
            if (pos != group_.end()) group_pos_ = size_t(pos - group_.begin());
            *cand = group_[group_pos_];
        }
        return Status::Ok();
    }
    // The first candidate whose key is at or after key, never before the range.
    Status SeekKey(std::string_view key, uint32_t* cand) {
        it_ = area_.index_->NewIterator(tag_.cdx_tag);
        Status s = it_->Seek(key < range_prefix_ ? std::string_view(range_prefix_) : key);
        if (!s.ok()) return s;
        return FromIterator(cand);
    }

private:
    Status FromIterator(uint32_t* cand) {
        group_.clear();
        group_pos_ = 0;
        // The iterator's end, or a key outside the range prefix, ends the walk.
        if (!it_->Valid() || it_->key().substr(0, range_prefix_.size()) != range_prefix_) {
            *cand = 0;
            return Status::Ok();
        }
        // A full-length key, or a truncated one ending in a blank, is not grouped: its entry's
        // record is the candidate.
        if (!tag_.truncated || it_->key().back() == ' ') {
            *cand = it_->recno();
            return Status::Ok();
        }
        std::string key(it_->key());
        std::vector<std::pair<std::string, uint32_t>> run;
        const DbfField& f = area_.table_->field(tag_.field);
        std::string rec;
        // Reads the whole run of equal keys, leaving the iterator on the first entry behind it.
        while (it_->Valid() && it_->key() == key) {
            uint32_t r = it_->recno();
            Status s = area_.table_->ReadRecord(r, &rec);
            if (!s.ok()) {
                return Status::Corruption(area_.IndexPath() + ": index names record " +
                                          std::to_string(r) + " the table lacks");
            }
            run.emplace_back(rec.substr(f.offset, f.width), r);
            s = it_->Next();
            if (!s.ok()) return s;
        }
        // Ordered by whole field value, then record number: with key length 3, "abcz" in record 5
        // and "abca" in record 2 give the group 2, 5.
        std::stable_sort(run.begin(), run.end());
        for (auto& e : run) group_.push_back(e.second);
        *cand = group_[0];
        return Status::Ok();
    }

    const TWorkArea& area_;
    const Tag tag_;
    const std::string range_prefix_;  // keys of the walk begin with this
    std::unique_ptr<cdx::IndexIterator> it_;
    std::vector<uint32_t> group_;  // a run of equal truncated keys, in whole-value order
    size_t group_pos_ = 0;
};

TWorkArea::TWorkArea(std::string name) : name_(std::move(name)) {}

TWorkArea::~TWorkArea() { (void)Close(); }

std::string TWorkArea::MarkerPath() const { return SameCaseExtension(path_, ".dirty"); }
std::string TWorkArea::MemoPath() const { return SameCaseExtension(path_, ".fpt"); }
std::string TWorkArea::SwapPath() const { return path_ + ".swap"; }
std::string TWorkArea::IndexPath() const { return SameCaseExtension(path_, ".cdx"); }

Status TWorkArea::Open(const std::string& dbf_path, bool writable,
                       std::vector<TagSpec> default_tags, Env& env) {
    // Reopening closes first, and Close drops a pending record instead of posting it.
    if (IsOpen()) {
        Status s = Close();
        if (!s.ok()) return s;
    }
    path_ = dbf_path;
    env_ = &env;
    writable_ = writable;
    default_tags_ = std::move(default_tags);
    // A marker left behind means the last writer did not close cleanly: the table opens with stale
    // set and the index is rebuilt.
    bool stale = env.FileExists(MarkerPath());
    if (stale && !writable) {
        return Status::Corruption(name_ +
                                  ": the table was not closed cleanly and needs repair; "
                                  "open it for writing");
    }
    if (writable && env.FileExists(SwapPath())) {
        // A pack died between its renames: both copies are whole, so it is finished.
        Status s = Status::Ok();
        // The memo is renamed before the table, the same order Pack uses.
        if (env.FileExists(MemoPath() + ".pack"))
            s = env.RenameFile(MemoPath() + ".pack", MemoPath());
        if (s.ok() && env.FileExists(path_ + ".pack")) s = env.RenameFile(path_ + ".pack", path_);
        if (s.ok()) s = fileio::SyncParentDir(env, path_);
        if (s.ok()) s = fileio::RemoveSynced(env, SwapPath());
        if (!s.ok()) return s;
        // The pack changed the record numbers, so the index is rebuilt.
        stale = true;
    }
    // A pack that died before its renames leaves its temporary files behind.
    if (writable) {
        (void)env.RemoveFile(path_ + ".pack");
        (void)env.RemoveFile(MemoPath() + ".pack");
    }
    Status s = DbfTable::Open(dbf_path, writable, stale, &table_, env);
    if (!s.ok()) {
        table_.reset();
        return s;
    }
    // A stale table keeps its marker: with dirty_marked_ set, Close removes it only after the
    // rebuilt index is synced.
    dirty_marked_ = stale;
    s = OpenIndex(stale);
    if (!s.ok()) {
        index_.reset();
        table_.reset();
        return s;
    }
    order_.clear();
    order_tag_ = -1;
    query_field_ = -1;
    state_ = State::kBrowse;
    recno_ = 0;
    record_.clear();
    // Until SetOrder or SetQuery, the walk covers every record in record-number order.
    source_ = std::make_unique<PhysicalSource>(*this);
    tag_source_ = nullptr;
    need_setup_ = false;
    return Status::Ok();  // positioned nowhere until GoTop, Seek or Go
}

Status TWorkArea::OpenIndex(bool stale) {
    std::string path = IndexPath();
    std::vector<TagSpec> tag_specs = default_tags_;
    bool rebuild = stale;
    if (!rebuild) {
        Status s = OpenIndexFile();
        // NotFound becomes Corruption: a missing index is a fault like a damaged one, and only a
        // writer's rebuild repairs it.
        if (s.kind() == Status::Kind::kNotFound) {
            s = Status::Corruption(path + ": index missing; open for writing");
        }
        if (s.ok()) {
            s = LoadTags();
            if (s.ok()) {
                bool missing = false;
                for (const TagSpec& t : default_tags_) {
                    if (index_->FindTag(t.name) < 0) missing = true;
                }
                // The index serves as it is only when it still has every default tag; its extra
                // tags are kept.
                if (!missing) return Status::Ok();
                s = Status::Corruption(path + ": a tag of the table is missing");
            }
        }
        // A reader returns the fault; a writer goes on to rebuild with the default tags.
        if (!writable_) return s;
        rebuild = true;
    } else if (stale && env_->FileExists(path)) {
        // Keep the tags of the stale index when it can still tell them.
        std::unique_ptr<cdx::CompoundIndex> old;
        if (cdx::CompoundIndex::Open(path, &old, *env_).ok()) {
            std::vector<TagSpec> kept;
            for (const auto& t : old->tags()) kept.push_back({t.name, t.expression});
            bool all = true;
            for (const TagSpec& t : default_tags_) {
                all = all && old->FindTag(t.name) >= 0;
            }
            // An old index that cannot be opened, lacks a default tag or has no tags gives way to
            // default_tags_.
            if (all && !kept.empty()) tag_specs = kept;
        }
    }
    if (!writable_) return Status::Corruption(path + ": index missing; open for writing");
    index_.reset();
    return RebuildIndex(tag_specs);
}

Status TWorkArea::LoadTags() {
    tags_.clear();
    const auto& defs = index_->tags();
    for (size_t i = 0; i < defs.size(); ++i) {
        std::string field;
        int left = -1;
        // Only FIELD and LEFT(FIELD,n) on a character field can be evaluated; any other tag makes
        // the whole index unusable here.
        if (!ParseKeyExpression(defs[i].expression, &field, &left)) {
            return Status::Corruption(
                IndexPath() + ": tag " + defs[i].name +
                " has an expression this engine cannot evaluate: " + defs[i].expression);
        }
        int f = table_->FieldIndex(field);
        if (f < 0 || table_->field(f).type != 'C') {
            return Status::Corruption(IndexPath() + ": tag " + defs[i].name +
                                      " names no character field of the table");
        }
        Tag t;
        t.name = AsciiUpper(defs[i].name);
        t.field = f;
        // The key length comes from the index's definition, not from the expression's n.
        t.key_length = defs[i].key_length;
        // cdx_tag is the tag's position in index_->tags(), the number that iterators, Insert and
        // Erase take.
        t.cdx_tag = int(i);
        // Different field values can share a truncated key; TagSource orders such runs by the
        // whole value.
        t.truncated = t.key_length < table_->field(f).width;
        tags_.push_back(t);
    }
    return Status::Ok();
}

Status TWorkArea::RebuildIndex(const std::vector<TagSpec>& tag_specs) {
    std::vector<cdx::TagDefinition> defs;
    std::vector<Tag> tags;
    for (const TagSpec& tag_spec : tag_specs) {
        std::string field;
        int left = -1;
        if (!ParseKeyExpression(tag_spec.expression, &field, &left)) {
            return Status::InvalidArgument("bad key expression " + tag_spec.expression);
        }
        int f = table_->FieldIndex(field);
        if (f < 0 || table_->field(f).type != 'C') {
            return Status::InvalidArgument("key expression names no character field: " +
                                           tag_spec.expression);
        }
        // LEFT(n) is capped at the field width and every key at 240 bytes: a 300-byte field
        // without LEFT gets a 240-byte key.
        int len = left > 0 ? std::min<int>(left, table_->field(f).width) : table_->field(f).width;
        len = std::min(len, 240);
        defs.push_back({AsciiUpper(tag_spec.name), tag_spec.expression, uint16_t(len)});
        Tag t;
        t.field = f;
        t.key_length = uint16_t(len);
        tags.push_back(t);
    }
    std::vector<std::vector<cdx::IndexEntry>> entries(defs.size());
    for (auto& e : entries) e.reserve(table_->record_count());
    std::string rec;
    // One pass over the table fills every tag's entries, in record order.
    for (uint32_t r = 1; r <= table_->record_count(); ++r) {
        Status s = table_->ReadRecord(r, &rec);
        if (!s.ok()) return s;
        for (size_t i = 0; i < tags.size(); ++i) entries[i].push_back({KeyOf(tags[i], rec), r});
    }
    // The old index is closed before Build writes its file.
    index_.reset();
    Status s = cdx::CompoundIndex::Build(IndexPath(), defs, std::move(entries), *env_);
    if (!s.ok()) return s;
    s = OpenIndexFile();
    if (!s.ok()) return s;
    // tags_ is loaded from the built file, so names and tag numbers follow the index.
    return LoadTags();
}

Status TWorkArea::OpenIndexFile() {
    Status s = cdx::CompoundIndex::Open(IndexPath(), &index_, *env_);
    // A writer's appends reach the index in batches, in key order: the records of one disk
    // then cost one visit per leaf instead of one per record. Bounded, like the page cache.
    if (s.ok() && writable_) index_->DeferInserts(kQueuedKeyBytes);
    return s;
}

Status TWorkArea::Close() {
    if (!IsOpen()) return Status::Ok();
    state_ = State::kBrowse;  // a record being added is discarded
    source_.reset();          // its iterator before the index
    tag_source_ = nullptr;
    Status s;
    // Only an area that created or inherited a marker flushes here; the marker goes last, after
    // table and index are synced, so a crash before that still leads to a rebuild.
    if (writable_ && dirty_marked_) {
        s = table_->Flush(true);
        if (s.ok() && index_) s = index_->Flush();
        if (s.ok() && index_) s = fileio::SyncPath(*env_, IndexPath());
        // Without an index (its rebuild in Pack failed) the marker stays: the next open rebuilds.
        if (s.ok() && index_) s = fileio::RemoveSynced(*env_, MarkerPath());
    }
    // The index closes before the table, the table closes even after a failed flush, and the first
    // error is returned.
    index_.reset();
    Status c = table_->Close();
    if (s.ok()) s = c;
    table_.reset();
    tags_.clear();
    dirty_marked_ = false;
    recno_ = 0;
    return s;
}

Status TWorkArea::MarkDirty() {
    if (!writable_) return Status::InvalidArgument(name_ + ": table opened read-only");
    // At most one synced, empty marker per open, created before the change its caller is about to
    // make.
    if (dirty_marked_) return Status::Ok();
    Status s = fileio::WriteFileSynced(*env_, MarkerPath(), "");
    if (s.ok()) dirty_marked_ = true;
    return s;
}

std::string TWorkArea::KeyOf(const Tag& tag, std::string_view record) const {
    const DbfField& f = table_->field(tag.field);
    // The field's leading key_length bytes, padded with blanks when the field is shorter: width 10
    // with key length 4 takes the first 4 bytes.
    std::string key(record.substr(f.offset, std::min<size_t>(f.width, tag.key_length)));
    key.resize(tag.key_length, ' ');
    return key;
}

int TWorkArea::Field(std::string_view name) const {
    if (!IsOpen()) throw ZenoltError(Status::InvalidArgument(name_ + ": table not open"));
    int f = table_->FieldIndex(name);
    // Throws instead of returning -1, for the accessors that take a name.
    if (f < 0) throw FieldError(name_, name);
    return f;
}

// ---- order, query, navigation

Status TWorkArea::SetOrder(std::string_view tag) {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    // A pending edit or append is posted before the order changes.
    Status s = PostIfPending();
    if (!s.ok()) return s;
    if (tag.empty()) {
        order_.clear();
        order_tag_ = -1;
    } else {
        int found = -1;
        for (size_t i = 0; i < tags_.size(); ++i) {
            // Names match regardless of ASCII case; order_ keeps the tag's stored name.
            if (EqualsIgnoringAsciiCase(tags_[i].name, tag)) found = int(i);
        }
        if (found < 0) return Status::NotFound(name_ + ": no index tag " + std::string(tag));
        order_ = tags_[size_t(found)].name;
        order_tag_ = found;
    }
    s = SetupSource();
    if (!s.ok()) return s;
    // The next Skip finds the current record in the new walk instead of moving to the top.
    if (recno_ != 0) need_reposition_ = true;
    return Status::Ok();
}

std::string TWorkArea::QuoteLiteral(std::string_view field, std::string_view literal,
                                    TableQuery::Match match) {
    // Builds the text Query reads back: ("NAME", "Ab", kEquals) gives NAME =="Ab"; quotes in the
    // literal are not escaped, and ParseQuery keeps them because it reads to the last quote.
    const char* op = match == TableQuery::Match::kEquals ? " ==\"" : " =\"";
    return std::string(field) + op + std::string(literal) + "\"";
}

Status TWorkArea::LiftQuery() {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    Status s = PostIfPending();
    if (!s.ok()) return s;
    query_field_ = -1;
    s = SetupSource();
    // Unlike SetQuery, the position is kept: the next Skip continues from the current record.
    if (s.ok() && recno_ != 0) need_reposition_ = true;
    return s;
}

Status TWorkArea::Query(std::string_view expression) {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    TableQuery q;
    // A blank expression passes a default TableQuery to SetQuery.
    if (!Trim(expression).empty()) {
        std::string field;
        bool equals = false;
        if (!ParseQuery(expression, &field, &q.literal, &equals)) {
            return Status::InvalidArgument(name_ + ": cannot read the query " +
                                           std::string(expression));
        }
        q.field = table_->FieldIndex(field);
        if (q.field < 0)
            return Status::InvalidArgument(name_ + ": query on unknown field " + field);
        q.match = equals ? TableQuery::Match::kEquals : TableQuery::Match::kPrefix;
    }
    return SetQuery(std::move(q));
}

Status TWorkArea::SetQuery(TableQuery query) {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    Status s = PostIfPending();
    if (!s.ok()) return s;
    if (query.match == TableQuery::Match::kAll) {
        query_field_ = -1;
    } else {
        const int f = query.field;
        // Prefix and exact queries work on character fields only, as the index tags do.
        if (f < 0 || f >= int(table_->fields().size()) || table_->field(f).type != 'C') {
            return Status::InvalidArgument(name_ +
                                           ": query on a field that is not a character field");
        }
        query_field_ = f;
        query_exact_ = query.match == TableQuery::Match::kEquals;
        if (query_exact_) {
            // Compared as it would be stored: cut to the field at a whole character.
            query_literal_ = std::string(
                TrimTrailingBlanks(CutUtf8ToBytes(query.literal, table_->field(f).width)));
        } else {
            // A prefix literal is kept whole; one longer than the field matches nothing.
            query_literal_ = std::move(query.literal);
        }
    }
    s = SetupSource();
    if (!s.ok()) return s;
    // A new query always starts at the top of its walk.
    return GoTop();
}

bool TWorkArea::Accepts(std::string_view record) const {
    // Byte 0 of a record is its deletion flag, and '*' marks it deleted.
    if (hide_deleted_ && record[0] == '*') return false;
    if (query_field_ < 0) return true;
    const DbfField& f = table_->field(query_field_);
    std::string_view raw = record.substr(f.offset, f.width);
    if (query_exact_) return TrimFieldBlanks(raw) == query_literal_;
    // An empty prefix literal accepts every record.
    return raw.substr(0, std::min(raw.size(), query_literal_.size())) == query_literal_ &&
           query_literal_.size() <= raw.size();
}

Status TWorkArea::SetupSource() {
    source_.reset();
    tag_source_ = nullptr;
    need_setup_ = false;
    cand_ = 0;
    // The tag answering the query, if any.
    int query_tag = -1;
    if (query_field_ >= 0) {
        // A tag on the query field is preferred when it is the order, otherwise the last tag on
        // that field is used.
        if (order_tag_ >= 0 && tags_[size_t(order_tag_)].field == query_field_) {
            query_tag = order_tag_;
        } else {
            for (size_t i = 0; i < tags_.size(); ++i) {
                if (tags_[i].field == query_field_) query_tag = int(i);
            }
        }
    }
    std::string prefix;
    if (query_tag >= 0) {
        const Tag& t = tags_[size_t(query_tag)];
        prefix = query_literal_;
        // An exact literal is padded to the field width so the range is that one key: "ab" in a
        // 10-byte field with a 10-byte key gives "ab" and eight blanks. Cut to a shorter key, the
        // range may hold more values, which Accepts then drops.
        if (query_exact_) prefix.resize(table_->field(t.field).width, ' ');
        if (prefix.size() > t.key_length) prefix.resize(t.key_length);
    }
    // The order's tag walks the query's range when the query uses that tag; when no tag answers
    // the query (or there is none), it walks the whole tag and Accepts filters.
    if (order_tag_ >= 0 && (query_tag < 0 || query_tag == order_tag_)) {
        auto tag = std::make_unique<TagSource>(*this, order_tag_,
                                               query_tag == order_tag_ ? prefix : std::string());
        tag_source_ = tag.get();
        source_ = std::move(tag);
        return Status::Ok();
    }
    // Without an order or a query tag, every record is walked in record order and filtered by
    // Accepts.
    if (query_tag < 0) {
        source_ = std::make_unique<PhysicalSource>(*this);
        return Status::Ok();
    }
    // A query on an indexed field under another order (or none): the range's records, sorted
    // into the walk order. The range is read from the index, never the whole table.
    std::vector<uint32_t> list;
    auto it = index_->NewIterator(tags_[size_t(query_tag)].cdx_tag);
    Status s = it->Seek(prefix);
    while (s.ok() && it->Valid() && it->key().substr(0, prefix.size()) == prefix) {
        list.push_back(it->recno());
        s = it->Next();
    }
    if (!s.ok()) return s;
    // Without an order the list is in record-number order, which ListSource can binary search.
    if (order_tag_ < 0) {
        std::sort(list.begin(), list.end());
    } else {
        // The order's walk is by whole field value, then record number.
        const DbfField& f = table_->field(tags_[size_t(order_tag_)].field);
        std::vector<std::pair<std::string, uint32_t>> keyed;
        std::string rec;
        for (uint32_t r : list) {
            s = table_->ReadRecord(r, &rec);
            if (!s.ok()) {
                return Status::Corruption(IndexPath() + ": index names record " +
                                          std::to_string(r) + " the table lacks");
            }
            keyed.emplace_back(rec.substr(f.offset, f.width), r);
        }
        std::sort(keyed.begin(), keyed.end());
        for (size_t i = 0; i < keyed.size(); ++i) list[i] = keyed[i].second;
    }
    source_ = std::make_unique<ListSource>(std::move(list), order_tag_ < 0);
    return Status::Ok();
}

Status TWorkArea::EnsureSource() {
    // need_setup_ marks the tag source that Seek put in place of a list; the next GoTop or Seek
    // rebuilds the list.
    if (source_ && !need_setup_) return Status::Ok();
    return SetupSource();
}

Status TWorkArea::Settle() {
    std::string& rec = scratch_;  // reused: a walk allocates nothing per record
    while (cand_ != 0) {
        Status s = table_->ReadRecord(cand_, &rec);
        if (!s.ok()) {
            if (s.kind() == Status::Kind::kNotFound) {
                return Status::Corruption(name_ + ": index names record " + std::to_string(cand_) +
                                          " the table lacks");
            }
            return s;
        }
        if (Accepts(rec)) {
            recno_ = cand_;
            // The swap hands the old record's buffer to scratch_ for the next read.
            record_.swap(rec);
            return Status::Ok();
        }
        s = source_->Advance(&cand_);
        if (!s.ok()) return s;
    }
    // No accepted record is left: recno_ 0 is Eof, and Current throws.
    recno_ = 0;
    record_.clear();
    return Status::Ok();
}

Status TWorkArea::PostIfPending() { return state_ == State::kBrowse ? Status::Ok() : Post(); }

Status TWorkArea::GoTop() {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    Status s = PostIfPending();
    if (s.ok()) s = EnsureSource();
    if (!s.ok()) return s;
    // Starting from the top makes any pending reposition moot.
    need_reposition_ = false;
    s = source_->Top(&cand_);
    if (!s.ok()) return s;
    return Settle();
}

Status TWorkArea::Skip() {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    Status s = PostIfPending();
    if (!s.ok()) return s;
    // At Eof, Skip stays there; only GoTop, Seek or Go starts again.
    if (recno_ == 0) return Status::Ok();
    if (!source_) {
        s = SetupSource();
        if (!s.ok()) return s;
        need_reposition_ = true;
    }
    if (need_reposition_) {
        need_reposition_ = false;
        s = source_->Reposition(recno_, &cand_);
        if (!s.ok()) return s;
        // A source that answers with another candidate has already placed it after the record's
        // place, so Settle takes it without advancing.
        if (cand_ != recno_) return Settle();  // the record itself left the walk
    }
    s = source_->Advance(&cand_);
    if (!s.ok()) return s;
    return Settle();
}

bool TWorkArea::Eof() const { return recno_ == 0; }

Status TWorkArea::Go(uint32_t recno) {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    Status s = PostIfPending();
    if (!s.ok()) return s;
    std::string rec;
    // Go reaches any record the table has, deleted or outside the query: Accepts is not asked.
    s = table_->ReadRecord(recno, &rec);
    if (!s.ok()) return s;
    recno_ = recno;
    record_ = std::move(rec);
    // The next Skip first finds this record's place in the walk.
    need_reposition_ = true;
    return Status::Ok();
}

Status TWorkArea::Seek(std::string_view key, bool* found) {
    *found = false;
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    if (order_tag_ < 0) return Status::InvalidArgument(name_ + ": Seek needs an index order");
    Status s = PostIfPending();
    if (s.ok()) s = EnsureSource();
    if (!s.ok()) return s;
    const Tag& t = tags_[size_t(order_tag_)];
    // The key is cut to the tag's key length; a shorter key acts as a prefix.
    std::string k(key.substr(0, std::min<size_t>(key.size(), t.key_length)));
    need_reposition_ = false;
    if (tag_source_ == nullptr) {
        // The walk reads a list sorted beforehand: seek in the order's tag, which the query
        // filters just as well, and go back to the list at the next GoTop.
        auto tag = std::make_unique<TagSource>(*this, order_tag_, std::string());
        tag_source_ = tag.get();
        source_ = std::move(tag);
        need_setup_ = true;
    }
    s = tag_source_->SeekKey(k, &cand_);
    // Settle skips records that the query or the deleted filter rejects, so the query still holds
    // after a Seek.
    if (s.ok()) s = Settle();
    if (!s.ok()) return s;
    *found = recno_ != 0 && KeyOf(t, record_).compare(0, k.size(), k) == 0;
    return Status::Ok();
}

uint32_t TWorkArea::RecCount() const { return IsOpen() ? table_->record_count() : 0; }

// ---- current record

const std::string& TWorkArea::Current() const {
    // During an edit or append, record_ is the pending record, even before an appended one has a
    // number.
    if (!IsOpen() || (state_ == State::kBrowse && recno_ == 0)) {
        throw ZenoltError(Status::InvalidArgument(name_ + ": no current record"));
    }
    return record_;
}

int TWorkArea::FieldIndex(std::string_view name) const {
    return IsOpen() ? table_->FieldIndex(name) : -1;
}

const DbfField& TWorkArea::FieldAt(int field) const {
    if (!IsOpen()) throw ZenoltError(Status::InvalidArgument(name_ + ": table not open"));
    if (field < 0 || size_t(field) >= table_->fields().size()) {
        throw ZenoltError(
            Status::InvalidArgument(name_ + ": no field number " + std::to_string(field)));
    }
    return table_->field(field);
}

std::string TWorkArea::GetString(int field) const {
    return zenolt::GetText(FieldAt(field), Current());
}
int64_t TWorkArea::GetInt64(int field) const { return zenolt::GetInt64(FieldAt(field), Current()); }
double TWorkArea::GetDouble(int field) const {
    return zenolt::GetDouble(FieldAt(field), Current());
}
DbfDate TWorkArea::GetDate(int field) const { return zenolt::GetDate(FieldAt(field), Current()); }
bool TWorkArea::GetLogical(int field) const {
    return zenolt::GetLogical(FieldAt(field), Current());
}
bool TWorkArea::IsBlank(int field) const { return zenolt::IsBlank(FieldAt(field), Current()); }
std::string TWorkArea::GetMemo(int field) const {
    // Called only for its bounds check.
    FieldAt(field);
    std::string bytes;
    ThrowIfError(table_->ReadMemo(Current(), field, &bytes));
    return bytes;
}

void TWorkArea::SetString(int field, std::string_view value) {
    zenolt::SetText(FieldAt(field), Editable(field), value);
}
void TWorkArea::SetInt(int field, int64_t value) {
    zenolt::SetInt64(FieldAt(field), Editable(field), value);
}
void TWorkArea::SetDate(int field, const DbfDate& value) {
    zenolt::SetDate(FieldAt(field), Editable(field), value);
}
void TWorkArea::SetLogical(int field, bool value) {
    zenolt::SetLogical(FieldAt(field), Editable(field), value);
}
void TWorkArea::SetBlank(int field) { zenolt::SetBlank(FieldAt(field), Editable(field)); }
void TWorkArea::SetMemo(int field, std::string_view bytes, bool binary) {
    const DbfField& f = FieldAt(field);
    // Only memo fields take a memo.
    if (f.type != 'M') throw FieldError(name_, f.name + " (memo)");
    // Editable comes first, so a read-only area or a missing record throws before anything is
    // written; WriteMemo then writes to the memo file at once, while record_ reaches the table
    // only with Post.
    std::string* rec = Editable(field);
    ThrowIfError(MarkDirty());
    ThrowIfError(table_->WriteMemo(rec, field, bytes, binary));
}

std::string TWorkArea::GetString(std::string_view field) const { return GetString(Field(field)); }
int TWorkArea::GetInt(std::string_view field) const {
    int f = Field(field);
    // Field has already checked the name, so FieldAt is not needed.
    return zenolt::GetInt(table_->field(f), Current());
}
int64_t TWorkArea::GetInt64(std::string_view field) const { return GetInt64(Field(field)); }
double TWorkArea::GetDouble(std::string_view field) const { return GetDouble(Field(field)); }
DbfDate TWorkArea::GetDate(std::string_view field) const { return GetDate(Field(field)); }
bool TWorkArea::GetLogical(std::string_view field) const { return GetLogical(Field(field)); }
bool TWorkArea::IsBlank(std::string_view field) const { return IsBlank(Field(field)); }
std::string TWorkArea::GetMemo(std::string_view field) const { return GetMemo(Field(field)); }
bool TWorkArea::Deleted() const { return Current()[0] == '*'; }

std::string* TWorkArea::Editable(int /*field*/) {
    if (!writable_) throw ZenoltError(Status::InvalidArgument(name_ + ": table opened read-only"));
    if (state_ == State::kBrowse) {
        Current();  // throws without a record
        // The first change saves before_: Cancel restores it and Post takes the old keys from it.
        before_ = record_;
        state_ = State::kEdit;
    }
    return &record_;
}

void TWorkArea::SetString(std::string_view field, std::string_view value) {
    SetString(Field(field), value);
}
void TWorkArea::SetInt(std::string_view field, int64_t value) { SetInt(Field(field), value); }
void TWorkArea::SetDouble(std::string_view field, double value) {
    int f = Field(field);
    zenolt::SetDouble(table_->field(f), Editable(f), value);
}
void TWorkArea::SetDate(std::string_view field, const DbfDate& value) {
    SetDate(Field(field), value);
}
void TWorkArea::SetLogical(std::string_view field, bool value) { SetLogical(Field(field), value); }
void TWorkArea::SetBlank(std::string_view field) { SetBlank(Field(field)); }
void TWorkArea::SetMemo(std::string_view field, std::string_view bytes, bool binary) {
    SetMemo(Field(field), bytes, binary);
}

Status TWorkArea::Append() {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    if (!writable_) return Status::InvalidArgument(name_ + ": table opened read-only");
    Status s = PostIfPending();
    if (!s.ok()) return s;
    // recno_ keeps the current position until Post, so Cancel can go back to it.
    record_ = table_->BlankRecord();
    state_ = State::kAppend;
    return Status::Ok();
}

Status TWorkArea::Post() {
    if (state_ == State::kBrowse) return Status::Ok();
    // The marker is on disk before the record changes any file.
    Status s = MarkDirty();
    if (!s.ok()) return s;
    if (state_ == State::kAppend) {
        uint32_t r = 0;
        s = table_->AppendRecord(record_, &r);
        if (!s.ok()) return s;  // nothing stored; the record stays pending
        for (const Tag& t : tags_) {
            s = index_->Insert(t.cdx_tag, KeyOf(t, record_), r);
            if (!s.ok()) return s;
        }
        recno_ = r;
        // A long run of appends needs no reopening of the index: its page cache is bounded
        // and writes changed pages back as it evicts them.
    } else {
        s = table_->WriteRecord(recno_, record_);
        if (!s.ok()) return s;
        for (const Tag& t : tags_) {
            std::string old_key = KeyOf(t, before_), new_key = KeyOf(t, record_);
            // Only tags whose key changed are touched: the old entry is erased, then the new one
            // inserted.
            if (old_key == new_key) continue;
            s = index_->Erase(t.cdx_tag, old_key, recno_);
            if (s.ok()) s = index_->Insert(t.cdx_tag, new_key, recno_);
            if (!s.ok()) return s;
        }
    }
    state_ = State::kBrowse;
    // The record may have moved in the order, so the next Skip finds its place first.
    need_reposition_ = true;
    return Status::Ok();
}

void TWorkArea::Cancel() {
    // During an edit only record_ changed; the table was not written.
    if (state_ == State::kEdit) record_ = before_;
    if (state_ == State::kAppend) {
        // After a dropped append, the record current before Append is read again; without one the
        // area is at Eof.
        if (recno_ == 0 || !table_->ReadRecord(recno_, &record_).ok()) {
            recno_ = 0;
            record_.clear();
        }
    }
    state_ = State::kBrowse;
}

Status TWorkArea::DiscardAppends(uint32_t n) {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    if (!writable_) return Status::InvalidArgument(name_ + ": table opened read-only");
    Cancel();
    // Nothing lies past n: table, index and position stay as they are.
    if (table_->record_count() <= n) return Status::Ok();
    source_.reset();
    tag_source_ = nullptr;
    index_.reset();  // without an index, Close() keeps the marker
    tags_.clear();
    // With tags_ empty and no order, the next walk goes over the table in record order.
    order_tag_ = -1;
    recno_ = 0;
    record_.clear();
    return table_->DiscardAfter(n);
}

Status TWorkArea::Delete() { return SetDeletionFlag('*'); }

Status TWorkArea::Recall() { return SetDeletionFlag(' '); }

Status TWorkArea::SetDeletionFlag(char flag) {
    Status s = PostIfPending();
    if (!s.ok()) return s;
    // Throws when there is no current record.
    Current();
    if (!writable_) return Status::InvalidArgument(name_ + ": table opened read-only");
    s = MarkDirty();
    if (!s.ok()) return s;
    // Written at once, outside the edit state; the index is not touched.
    record_[0] = flag;
    return table_->WriteRecord(recno_, record_);
}

Status TWorkArea::Pack(bool* replaced, const TableQuery& drop) {
    if (replaced) *replaced = false;
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    if (!writable_) return Status::InvalidArgument(name_ + ": table opened read-only");
    std::function<bool(std::string_view)> dropped;
    // Only an exact match drops records by value; any other match leaves dropped empty.
    if (drop.match == TableQuery::Match::kEquals) {
        if (drop.field < 0 || drop.field >= int(table_->fields().size()) ||
            table_->field(drop.field).type != 'C') {
            return Status::InvalidArgument(name_ +
                                           ": pack by a field that is not a character field");
        }
        const DbfField& f = table_->field(drop.field);
        // Compared as stored, as a query compares: cut to the field at a whole character.
        dropped = [&f, literal = std::string(TrimTrailingBlanks(
                           CutUtf8ToBytes(drop.literal, f.width)))](std::string_view record) {
            return TrimFieldBlanks(record.substr(f.offset, f.width)) == literal;
        };
    }
    // A pending edit or append is dropped, not posted.
    Cancel();
    // The marker stays until a clean close: a crash anywhere below rebuilds the index.
    Status s = MarkDirty();
    if (s.ok()) s = table_->Flush(true);
    std::string tmp = path_ + ".pack";
    const std::string memo = MemoPath();
    const std::string memo_tmp = memo + ".pack";
    const bool has_memo = table_->has_memo();
    uint32_t kept = 0;
    std::vector<uint32_t> renumber;
    // The index's entries of the kept records, renumbered, in the order they have: the new
    // index is written from them without reading a record or sorting a key. The old index is
    // walked while the table is copied (each touches only its own file). Empty when the old
    // index cannot give them; the index is then rebuilt from the table.
    std::vector<cdx::TagDefinition> defs;
    std::vector<std::vector<cdx::IndexEntry>> entries;
    // The fast path needs a full-length tag on the drop field whose every entry holds the
    // literal's key; then no record is kept and each tag's list stays empty.
    if (s.ok() && dropped && index_ && OnlyKey(drop.field, drop.literal)) {
        // Every record goes (the only disk replaced): nothing to walk for.
        defs = index_->tags();
        entries.resize(defs.size());
        s = table_->WritePackedCopy(tmp, memo_tmp, &kept, &renumber, dropped);
    } else if (s.ok()) {
        std::thread walk([&] { IndexEntries(&defs, &entries); });
        s = table_->WritePackedCopy(tmp, memo_tmp, &kept, &renumber, dropped);
        // The join comes before s is tested, so the walk never outlives defs and entries.
        walk.join();
    }
    // Renumber clears defs when the old entries do not fit the copy, which sends the index to a
    // rebuild below.
    if (s.ok()) Renumber(renumber, kept, &defs, &entries);
    // Two files replace two: the swap marker says both copies are whole, so a crash between
    // the renames is finished by the next writer's Open.
    if (s.ok() && has_memo) s = fileio::WriteFileSynced(*env_, SwapPath(), "");
    if (!s.ok()) {
        (void)env_->RemoveFile(tmp);
        (void)env_->RemoveFile(memo_tmp);
        return s;
    }
    if (replaced) *replaced = true;
    source_.reset();
    tag_source_ = nullptr;
    index_.reset();
    // The new index is written while the table's files are replaced. It serves only a table
    // that was replaced: otherwise the index is rebuilt from the table that is there.
    Status built;
    std::thread build;
    if (!defs.empty()) {
        build = std::thread([&] {
            built = cdx::CompoundIndex::Build(IndexPath(), defs, std::move(entries), *env_);
        });
    }
    s = table_->Close();
    table_.reset();
    // Memo first, then table, the order Open also finishes after a crash.
    if (s.ok() && has_memo) s = env_->RenameFile(memo_tmp, memo);
    if (s.ok()) s = env_->RenameFile(tmp, path_);
    if (s.ok()) s = fileio::SyncParentDir(*env_, path_);
    if (s.ok() && has_memo) s = fileio::RemoveSynced(*env_, SwapPath());
    // The build is joined before the index is opened or the entries go out of scope.
    if (build.joinable()) build.join();
    // The table is reopened even after a failed rename, so the area stays open on whatever file is
    // at path_.
    Status o = DbfTable::Open(path_, true, false, &table_, *env_);
    if (!o.ok()) return o;
    Status r;
    // The prebuilt index is used only when every step succeeded; otherwise the tags come from
    // whatever index file is there, or from default_tags_, and the table is indexed again.
    if (s.ok() && !defs.empty()) {
        r = built;
        if (r.ok()) r = OpenIndexFile();
        if (r.ok()) r = LoadTags();
    } else {
        std::vector<TagSpec> tag_specs;
        std::unique_ptr<cdx::CompoundIndex> old;
        if (cdx::CompoundIndex::Open(IndexPath(), &old, *env_).ok()) {
            for (const auto& t : old->tags()) tag_specs.push_back({t.name, t.expression});
        }
        old.reset();
        if (tag_specs.empty()) tag_specs = default_tags_;
        r = RebuildIndex(tag_specs);
    }
    if (!s.ok()) return s;
    if (!r.ok()) return r;
    if (order_tag_ >= 0) {
        // Tag numbers may differ after a rebuild from other tag_specs: find the order again.
        std::string order = order_;
        order_tag_ = -1;
        for (size_t i = 0; i < tags_.size(); ++i) {
            if (tags_[i].name == order) order_tag_ = int(i);
        }
        if (order_tag_ < 0) order_.clear();
    }
    // The record numbers changed, so the walk starts again at the top.
    recno_ = 0;
    s = SetupSource();
    if (!s.ok()) return s;
    return GoTop();
}

void TWorkArea::IndexEntries(std::vector<cdx::TagDefinition>* defs,
                             std::vector<std::vector<cdx::IndexEntry>>* entries) {
    defs->clear();
    entries->clear();
    // Without an index the outputs stay empty, which makes Pack rebuild.
    if (!index_) return;
    for (const TagSpec& t : default_tags_) {
        if (index_->FindTag(t.name) < 0) return;  // a tag to add: the rebuild adds it
    }
    const std::vector<cdx::TagDefinition>& tags = index_->tags();
    entries->resize(tags.size());
    for (size_t t = 0; t < tags.size(); ++t) {
        std::vector<cdx::IndexEntry>& list = (*entries)[t];
        list.reserve(table_->record_count());
        auto it = index_->NewIterator(int(t));
        Status s = it->SeekToFirst();
        for (; s.ok() && it->Valid(); s = it->Next()) {
            list.push_back({std::string(it->key()), it->recno()});
        }
        // An iterator error empties everything, so a partial list never reaches Build.
        if (!s.ok()) {
            entries->clear();
            return;
        }
    }
    *defs = tags;
}

bool TWorkArea::OnlyKey(int field, std::string_view literal) {
    for (const Tag& t : tags_) {
        // Only a full-length tag on the field can tell: a truncated key may stand for different
        // values.
        if (t.field != field || t.truncated) continue;
        std::string key(TrimTrailingBlanks(CutUtf8ToBytes(literal, table_->field(field).width)));
        key.resize(t.key_length, ' ');
        auto it = index_->NewIterator(t.cdx_tag);
        // The tag's first key must already be the literal's key.
        if (!it->SeekToFirst().ok() || !it->Valid() || it->key() != key) return false;
        // Past the last entry of that key: nothing there.
        return it->Seek(key, UINT32_MAX).ok() && !it->Valid();
    }
    // Without such a tag the caller walks the index as usual.
    return false;
}

void TWorkArea::Renumber(const std::vector<uint32_t>& renumber, uint32_t kept,
                         std::vector<cdx::TagDefinition>* defs,
                         std::vector<std::vector<cdx::IndexEntry>>* entries) {
    for (std::vector<cdx::IndexEntry>& list : *entries) {
        size_t n = 0;
        for (cdx::IndexEntry& e : list) {
            // renumber maps an old record number to its new one, and to 0 for a dropped record:
            // with renumber 0, 1, 0, 2, old record 3 becomes 2 and record 2 goes.
            const uint32_t r = e.recno < renumber.size() ? renumber[e.recno] : 0;
            if (r == 0) continue;
            e.recno = r;
            // Compacting in place keeps the entries' order, so the keys stay sorted.
            if (&list[n] != &e) list[n] = std::move(e);
            ++n;
        }
        list.resize(n);
        // Every kept record once, or the table is the one to trust.
        if (n != kept) {
            defs->clear();
            entries->clear();
            return;
        }
    }
}

Status TWorkArea::Flush(bool sync) {
    // A read-only or closed area has nothing to write.
    if (!IsOpen() || !writable_) return Status::Ok();
    Status s = table_->Flush(sync);
    if (s.ok() && index_) s = index_->Flush();
    // The index file is synced by path, after its pages are written.
    if (s.ok() && sync && index_) s = fileio::SyncPath(*env_, IndexPath());
    return s;
}

Status TWorkArea::CheckIndex() {
    if (!IsOpen()) return Status::InvalidArgument(name_ + ": table not open");
    // The index's own structure is checked first, then each tag against keys computed from every
    // record.
    Status s = index_->Check();
    if (!s.ok()) return s;
    std::string rec;
    for (const Tag& t : tags_) {
        std::vector<std::pair<std::string, uint32_t>> want;
        for (uint32_t r = 1; r <= table_->record_count(); ++r) {
            s = table_->ReadRecord(r, &rec);
            if (!s.ok()) return s;
            want.emplace_back(KeyOf(t, rec), r);
        }
        // The expected order is key, then record number; the iterator must match it entry for
        // entry.
        std::sort(want.begin(), want.end());
        auto it = index_->NewIterator(t.cdx_tag);
        s = it->SeekToFirst();
        size_t i = 0;
        for (; s.ok() && it->Valid(); s = it->Next(), ++i) {
            if (i >= want.size() || it->key() != want[i].first || it->recno() != want[i].second) {
                return Status::Corruption(name_ + ": tag " + t.name +
                                          " differs from the table at entry " + std::to_string(i));
            }
        }
        if (!s.ok()) return s;
        // Fewer index entries than records is its own fault; more are caught in the loop.
        if (i != want.size()) {
            return Status::Corruption(name_ + ": tag " + t.name + " has " + std::to_string(i) +
                                      " entries, the table " + std::to_string(want.size()));
        }
    }
    return Status::Ok();
}

}  // namespace zenolt
