#pragma once
// TWorkArea: one open table with its structural compound index, a controlling order, a query
// and a current record. This is the table layer the catalogue and its users work through.
//
// Order: SetOrder(tag) walks in that tag's key order (equal keys by record number); SetOrder("")
// walks in record-number order.
//
// Query (TableQuery): none, or one character field compared with a literal:
//   - kEquals keeps records whose value equals the literal as it would be stored (cut to the
//     field width at a whole UTF-8 character, trailing blanks ignored on both sides);
//   - kPrefix keeps records whose value begins with the literal (case matters).
//   A query on the field of an index tag is answered by a range of that tag (under another
//   order, the range's records are sorted into that order); only a query on a field without a
//   tag reads the whole table.
//   Query(text) reads the same from text, for tests and tools: FIELD =="literal" (equals) or
//   FIELD ="literal" (prefix); the literal runs from the first '"' after the '=' to the last '"',
//   so a literal holding double quotes is matched literally (QuoteLiteral() builds one).
//
// Deletion marks: Delete() only marks; marked records stay visible to walks, seeks and counts
// until Pack(), unless SetHideDeleted(true) (the user-facing views).
//
// Crash safety: before the first change after opening, a marker file "<table>.dirty" is written
// and fsynced next to the table; a clean Close() flushes table, memo and index, fsyncs them and
// removes the marker. Opening a table whose marker exists takes the record count from the file
// size (whole records), the memo free pointer from the memo file size, and rebuilds the index.
// A missing or damaged .cdx is rebuilt from the table too. Pack writes a new table and memo file
// through temporary files and renames (a swap marker makes the pair whole after a crash), then
// writes the index anew from the old index's entries of the kept records, renumbered: they are
// in order already, so no record is read and no key sorted. The marker stays meanwhile.
//
// Errors: methods that touch files return Status. Field access by a name the table does not have
// is a programming error and throws ZenoltError (kInvalidArgument), as do getters without a
// current record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Status.h"
#include "store/DbfDate.h"
#include "store/DbfTable.h"

namespace zenolt {

namespace cdx {
class CompoundIndex;
class IndexIterator;
struct IndexEntry;
struct TagDefinition;
}  // namespace cdx

// A restriction of a walk to one character field's values.
struct TableQuery {
    enum class Match { kAll, kEquals, kPrefix };
    Match match = Match::kAll;
    int field = -1;  // index into the table's fields
    std::string literal;
};

// A tag to create when the table has no index yet (or it must be rebuilt and is unreadable).
struct TagSpec {
    std::string name;        // "FILENAME"
    std::string expression;  // "FILENAME" or "LEFT(FILENAME,n)"
};

class TWorkArea {
public:
    explicit TWorkArea(std::string name);
    ~TWorkArea();  // closes (errors lost: call Close() first to see them)
    TWorkArea(const TWorkArea&) = delete;
    TWorkArea& operator=(const TWorkArea&) = delete;

    const std::string& name() const { return name_; }

    // Opens the table at dbf_path with its .cdx. default_tags are used only when the index must
    // be rebuilt and the old one cannot tell its tags. NotFound when the table is missing,
    // Corruption when it cannot be read, IoError otherwise. The area is then at Eof (no
    // current record) in record order without a query, until GoTop, Seek or Go. Every file of
    // the table is reached through env, which must outlive the area's being open.
    Status Open(const std::string& dbf_path, bool writable, std::vector<TagSpec> default_tags,
                Env& env = Env::Default());
    // Stores nothing pending (a record being appended is discarded), flushes and closes.
    Status Close();
    bool IsOpen() const { return table_ != nullptr; }
    DbfTable* table() { return table_.get(); }

    // ---- order, query, navigation
    Status SetOrder(std::string_view tag);  // "" = record order; NotFound for an unknown tag
    const std::string& TagName() const { return order_; }
    // Positions on the first record (in the current order, within the query) whose key begins
    // with key; found says whether that record's key really starts with key. Without an order,
    // InvalidArgument.
    Status Seek(std::string_view key, bool* found);
    // Sets the query and moves to its first record. InvalidArgument for a field that is not a
    // character field of the table.
    Status SetQuery(TableQuery query);
    // The same from text ("" lifts the query); InvalidArgument when malformed.
    Status Query(std::string_view expression);
    Status LiftQuery();  // like Query(""), but the current record stays current
    void SetHideDeleted(bool hide) { hide_deleted_ = hide; }
    bool HideDeleted() const { return hide_deleted_; }

    Status GoTop();
    Status Skip();              // to the next record; Eof() after the last
    bool Eof() const;           // no current record
    Status Go(uint32_t recno);  // physical record, regardless of query; NotFound when absent
    uint32_t RecNo() const { return recno_; }  // 0 at Eof
    uint32_t RecCount() const;                 // physical, marks and query not applied

    // Builds the text of a query (see the query rules above).
    static std::string QuoteLiteral(std::string_view field, std::string_view literal,
                                    TableQuery::Match match = TableQuery::Match::kPrefix);

    // ---- current record, by field index (FieldIndex(); the catalogue resolves its columns once)
    int FieldIndex(std::string_view name) const;  // -1 when the table has no such field
    std::string GetString(int field) const;
    int64_t GetInt64(int field) const;
    double GetDouble(int field) const;
    DbfDate GetDate(int field) const;
    bool GetLogical(int field) const;
    std::string GetMemo(int field) const;
    bool IsBlank(int field) const;
    void SetString(int field, std::string_view value);
    void SetInt(int field, int64_t value);
    void SetDate(int field, const DbfDate& value);
    void SetLogical(int field, bool value);
    void SetMemo(int field, std::string_view bytes, bool binary = false);
    void SetBlank(int field);

    // ---- current record, by field name
    std::string GetString(std::string_view field) const;  // trailing blanks removed
    int GetInt(std::string_view field) const;
    int64_t GetInt64(std::string_view field) const;
    double GetDouble(std::string_view field) const;
    DbfDate GetDate(std::string_view field) const;
    bool GetLogical(std::string_view field) const;
    std::string GetMemo(std::string_view field) const;  // bytes; throws on a damaged memo
    bool IsBlank(std::string_view field) const;
    bool Deleted() const;

    // Setters change the record being appended (after Append) or the current record; Post()
    // stores it.
    void SetString(std::string_view field, std::string_view value);
    void SetInt(std::string_view field, int64_t value);
    void SetDouble(std::string_view field, double value);
    void SetDate(std::string_view field, const DbfDate& value);
    void SetLogical(std::string_view field, bool value);
    void SetMemo(std::string_view field, std::string_view bytes, bool binary = false);
    void SetBlank(std::string_view field);

    // Starts a new blank record (storing a pending one first).
    Status Append();
    // Stores the appended or edited record; the indexes follow. After an append the new record
    // is current.
    Status Post();
    void Cancel();  // drops unstored changes
    bool Pending() const { return state_ != State::kBrowse; }

    // Takes back the records after the first n (appends the medium refused part of). The
    // index still holds their keys: it is dropped, the marker stays and the next open rebuilds
    // it. Only Close() may follow.
    Status DiscardAppends(uint32_t n);

    Status Delete();  // marks the current record
    Status Recall();  // clears the mark
    // Removes marked records for good, and the records drop (an equals query) selects;
    // lifts nothing else (order and query are kept), positions at the top. *replaced (when
    // given) tells a failed pack that changed nothing (false: the table is open as before) from
    // one that failed while replacing the files (the next writer's open finishes it).
    Status Pack(bool* replaced = nullptr, const TableQuery& drop = {});

    // Writes everything buffered (table, memo, index) without closing; with sync also fsyncs.
    Status Flush(bool sync);
    // Structural check of the index and agreement of every tag with the table (for tests).
    Status CheckIndex();

private:
    enum class State { kBrowse, kAppend, kEdit };
    struct Tag {
        std::string name;
        int field = -1;           // table field the key is taken from
        uint16_t key_length = 0;  // key bytes (a prefix of the field when shorter)
        int cdx_tag = -1;
        bool truncated = false;  // key shorter than the field: equal keys need the whole value
    };

    int Field(std::string_view name) const;    // throws for an unknown field
    const DbfField& FieldAt(int field) const;  // throws for an index out of range
    const std::string& Current() const;        // throws without a current record
    std::string* Editable(int field);
    Status MarkDirty();
    Status SetDeletionFlag(char flag);  // the first byte of the current record: "*" or " "
    Status OpenIndex(bool stale);
    Status RebuildIndex(const std::vector<TagSpec>& tag_specs);
    // Every record's value of field is literal (as stored), by the field's whole-value tag.
    bool OnlyKey(int field, std::string_view literal);
    // The index's tags and entries in order (none when it lacks a tag of the table).
    void IndexEntries(std::vector<cdx::TagDefinition>* defs,
                      std::vector<std::vector<cdx::IndexEntry>>* entries);
    // The entries of kept records with their numbers after a pack (renumber[old] = new, 0 when
    // dropped); none when they do not name every kept record once.
    static void Renumber(const std::vector<uint32_t>& renumber, uint32_t kept,
                         std::vector<cdx::TagDefinition>* defs,
                         std::vector<std::vector<cdx::IndexEntry>>* entries);
    Status OpenIndexFile();  // opens index_ (with queued inserts for a writer)
    Status LoadTags();
    std::string KeyOf(const Tag& tag, std::string_view record) const;
    bool Accepts(std::string_view record) const;
    Status PostIfPending();
    class WalkSource;
    class PhysicalSource;
    class ListSource;
    class TagSource;
    Status SetupSource();   // chooses the walk's source for the order and query
    Status EnsureSource();  // the source, set up again when it is missing or stale
    Status Settle();        // from the candidate on, find the first record the view accepts
    std::string MarkerPath() const;
    std::string IndexPath() const;
    std::string MemoPath() const;
    std::string SwapPath() const;  // a pack's two copies are whole and replace the files

    std::string name_;
    std::string path_;
    Env* env_ = &Env::Default();
    bool writable_ = false;
    std::unique_ptr<DbfTable> table_;
    std::unique_ptr<cdx::CompoundIndex> index_;
    std::vector<Tag> tags_;
    std::vector<TagSpec> default_tags_;
    std::string order_;
    int order_tag_ = -1;  // into tags_
    int query_field_ = -1;
    std::string query_literal_;
    bool query_exact_ = false;
    bool hide_deleted_ = false;
    bool dirty_marked_ = false;
    uint32_t recno_ = 0;
    std::string record_;   // current record bytes
    std::string before_;   // the record as stored, while editing
    std::string scratch_;  // the record being looked at by Settle()
    State state_ = State::kBrowse;
    // The walk: candidates come from a source (record numbers, a list, or a tag range).
    std::unique_ptr<WalkSource> source_;
    TagSource* tag_source_ = nullptr;  // source_ when it walks a tag
    bool need_setup_ = false;          // a Seek replaced the list source for a while
    bool need_reposition_ = false;
    uint32_t cand_ = 0;  // candidate record, 0 at the end
};

}  // namespace zenolt
