#pragma once
// A dBASE/FoxPro 2.x table file (.dbf) with its memo file (.fpt, see FptFile.h).
//
// File layout (all numbers little-endian):
//   offset size  meaning
//   0      1     version: 0x03 no memo field, 0xF5 with memo fields (memo file .fpt)
//   1      3     date of the last update: year - 1900, month, day
//   4      4     record count
//   8      2     header length = 32 + 32 * fields + 2
//   10     2     record length (1 for the deletion mark + the field widths)
//   28     1     flags: 0x01 a structural compound index (.cdx of the same base name) exists
//   29     1     code page mark (0)
//   32     32*n  field descriptors: name (11 bytes, NUL padded), type letter (1), offset of the
//                field in the record (4, may be 0), width (1), decimals (1), 14 reserved bytes
//   32+32n 1     0x0D terminator, then one 0x00
//   header length: the records, each record length bytes; byte 0 is ' ' (live) or '*' (marked)
//   end    1     0x1A end-of-file mark after the last record
//
// Limits: a table may not grow past 2 GiB (2^31 - 1 bytes); an append that would do so fails with
// Limit and changes nothing.
//
// Appends are buffered in memory and written in large blocks; Flush() writes them together with
// the header. A writable table is crash-safe together with its marker file, see TWorkArea.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Env.h"
#include "platform/Status.h"
#include "store/DbfDate.h"
#include "store/DbfField.h"
#include "store/FptFile.h"

namespace zenolt {

class DbfTable {
public:
    ~DbfTable();  // flushes a writable table (errors then are lost: call Close() to see them)
    DbfTable(const DbfTable&) = delete;
    DbfTable& operator=(const DbfTable&) = delete;

    // Writes a new empty table (and an empty .fpt when a field is a memo). Fails with
    // InvalidArgument for a bad layout and IoError when the file exists.
    static Status Create(const std::string& path, std::vector<DbfField> fields,
                         bool structural_index, Env& env = Env::Default());

    // Opens a table. A malformed header gives Corruption that says where. When
    // trust_size_over_header is set (an unclean close was detected), the record count is taken
    // from the file size (whole records only) and the memo file's free pointer from its size.
    // The table and its memo file are read and written through env, which must outlive it.
    static Status Open(const std::string& path, bool writable, bool trust_size_over_header,
                       std::unique_ptr<DbfTable>* table, Env& env = Env::Default());

    Status Close();  // flushes and closes; the object is then unusable

    const std::string& path() const { return path_; }
    bool writable() const { return writable_; }
    const std::vector<DbfField>& fields() const { return fields_; }
    int FieldIndex(std::string_view name) const;  // -1 when absent; case-insensitive
    const DbfField& field(int i) const { return fields_[size_t(i)]; }
    uint32_t record_count() const { return record_count_; }
    uint16_t record_length() const { return record_length_; }
    uint16_t header_length() const { return header_length_; }
    bool has_memo() const { return memo_ != nullptr; }
    FptFile* memo() { return memo_.get(); }

    // A record of blanks (every field empty, not marked).
    std::string BlankRecord() const { return std::string(record_length_, ' '); }

    // recno is 1-based. NotFound outside 1..record_count().
    Status ReadRecord(uint32_t recno, std::string* record);
    Status WriteRecord(uint32_t recno, std::string_view record);
    // Appends at the end (buffered). Limit when the file would pass 2 GiB.
    Status AppendRecord(std::string_view record, uint32_t* recno);
    // Drops the records after the first n (appends a write refused): the file is cut back, so
    // a count taken from its size finds n too.
    Status DiscardAfter(uint32_t n);

    // Writes buffered appends, the header (record count, date) and the memo header. With sync,
    // fsyncs the table and memo files too.
    Status Flush(bool sync);

    // Writes a copy of this table without the records marked as deleted to new_path (same
    // header and memo pointers; the memo file is shared and kept as it is). The copy is synced.
    // With a memo file, new_memo_path receives the kept records' memos only (the copy points
    // into it), so the pack reclaims the space of replaced and deleted memos.
    // With renumber, (*renumber)[r] receives record r's number in the copy (0: not kept), for
    // r in 1..record_count(). Records drop() is true for are left out too.
    Status WritePackedCopy(const std::string& new_path, const std::string& new_memo_path,
                           uint32_t* kept, std::vector<uint32_t>* renumber = nullptr,
                           const std::function<bool(std::string_view record)>& drop = {});

    // Reads the memo of field i in the given record; empty when the field is blank.
    Status ReadMemo(std::string_view record, int i, std::string* bytes);
    // Stores bytes as a new memo block (type 1 text, 0 binary) and points field i at it; an empty
    // value blanks the field.
    Status WriteMemo(std::string* record, int i, std::string_view bytes, bool binary);

private:
    DbfTable() = default;
    Status WriteHeader();
    Status FlushAppends();

    std::string path_;
    Env* env_ = nullptr;
    std::unique_ptr<RandomRWFile> file_;
    bool writable_ = false;
    std::string header_;  // header_length_ bytes as read or written
    std::vector<DbfField> fields_;
    // The field found last: a walk asks for the same few fields record after record.
    mutable std::atomic<size_t> last_field_{0};
    uint32_t record_count_ = 0;   // including buffered appends
    uint32_t written_count_ = 0;  // records that are in the file
    uint16_t record_length_ = 0;
    uint16_t header_length_ = 0;
    bool header_dirty_ = false;
    std::string append_buffer_;  // records written_count_+1 .. record_count_
    std::unique_ptr<FptFile> memo_;
    std::string read_cache_;  // records cache_first_ .. cache_first_ + cache_count_ - 1
    uint32_t cache_first_ = 0;
    uint32_t cache_count_ = 0;
};

// Field value codecs over a record buffer; see DbfField.h for the rules.
std::string GetText(const DbfField& f, std::string_view record);  // trailing blanks removed
int GetInt(const DbfField& f, std::string_view record);
int64_t GetInt64(const DbfField& f, std::string_view record);
double GetDouble(const DbfField& f, std::string_view record);
DbfDate GetDate(const DbfField& f, std::string_view record);
bool GetLogical(const DbfField& f, std::string_view record);
bool IsBlank(const DbfField& f, std::string_view record);

void SetText(const DbfField& f, std::string* record, std::string_view value);  // cut at UTF-8
void SetInt64(const DbfField& f, std::string* record, int64_t value);  // stars when it cannot fit
void SetDouble(const DbfField& f, std::string* record, double value);
void SetDate(const DbfField& f, std::string* record, const DbfDate& value);
void SetLogical(const DbfField& f, std::string* record, bool value);
void SetBlank(const DbfField& f, std::string* record);

}  // namespace zenolt
