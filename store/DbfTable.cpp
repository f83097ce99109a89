/*
 * Reads and writes one dBASE/FoxPro table file and, through FptFile, its memo file. Create lays
 * out the fields and writes an empty header; Open parses and checks the header and descriptors,
 * and can take the record count from the file size. record_count_ includes appends still held in
 * append_buffer_, while written_count_ counts records already in the file; ReadRecord, WriteRecord
 * and DiscardAfter choose their source by comparing a record number with written_count_. Flush
 * writes memo blocks, then buffered records, then the header, and WritePackedCopy rewrites kept
 * records and their memos into new files.
 */
#include "store/DbfTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/Coding.h"
#include "platform/Text.h"
#include "store/FileIo.h"

namespace zenolt {

namespace {

// AppendRecord compares the file size after one more record plus the end mark against this bound.
constexpr uint64_t kMaxTableBytes = 0x7FFFFFFFull;  // 2 GiB - 1
// Buffered appends and the packed copy's output are written once they reach 1 MiB.
constexpr size_t kAppendBufferBytes = 1 << 20;
// Read-ahead size: with 100-byte records a sequential walk reads 655 records per file read.
constexpr size_t kReadCacheBytes = 64 << 10;

// Removes the extension only when the last dot comes after the last slash: "Disks.DBF" gives
// "Disks.FPT", "Disks" gives "Disks.fpt".
std::string MemoPathFor(const std::string& dbf_path) {
    std::string base = dbf_path;
    size_t dot = base.rfind('.');
    size_t slash = base.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
    // Keep the case style of the table's extension ("Disks.dbf" -> "Disks.fpt").
    bool upper = dot != std::string::npos && dot + 1 < dbf_path.size() &&
                 dbf_path[dot + 1] >= 'A' && dbf_path[dot + 1] <= 'Z';
    return base + (upper ? ".FPT" : ".fpt");
}

void StampDate(std::string* header) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    (*header)[1] = char(tm.tm_year & 0xFF);
    (*header)[2] = char(tm.tm_mon + 1);
    (*header)[3] = char(tm.tm_mday);
}

// Descriptor names are 1 to 10 bytes of A-Z, 0-9 and '_'; Create upper-cases names before this
// check, so lower-case input passes.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > 10) return false;
    for (char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

DbfTable::~DbfTable() {
    // Close's status is dropped here, so a failed final flush goes unseen.
    if (file_) (void)Close();
}

Status DbfTable::Create(const std::string& path, std::vector<DbfField> fields,
                        bool structural_index, Env& env) {
    // The field count and every width are checked before anything touches the disk, so a bad
    // layout leaves no file behind.
    if (fields.empty() || fields.size() > 255) {
        return Status::InvalidArgument(path + ": a table needs 1 to 255 fields");
    }
    bool has_memo = false;
    uint32_t length = 1;
    for (auto& f : fields) {
        f.name = AsciiUpper(f.name);
        if (!ValidName(f.name)) return Status::InvalidArgument("bad field name " + f.name);
        switch (f.type) {
            case 'C':
                break;
            case 'N':
                // N is 1..20 wide; with decimals the width must also hold a digit and the point,
                // so width 5 allows 3 decimals and rejects 4.
                if (f.width < 1 || f.width > 20 || (f.decimals > 0 && f.decimals + 2 > f.width)) {
                    return Status::InvalidArgument("bad numeric width for " + f.name);
                }
                break;
            case 'D':
                // D, L and M widths are fixed whatever the caller passed.
                f.width = 8;
                break;
            case 'L':
                f.width = 1;
                break;
            case 'M':
                f.width = 10;
                has_memo = true;
                break;
            default:
                return Status::InvalidArgument("bad field type for " + f.name);
        }
        // Only a C field can still be zero wide here, as N widths below 1 were rejected above.
        if (f.width == 0) return Status::InvalidArgument("zero width for " + f.name);
        // Offsets start at 1 because byte 0 of each record is the deletion mark.
        f.offset = length;
        length += f.width;
    }
    // record_length_ and the header's length field are 16 bits wide.
    if (length > 65535) return Status::InvalidArgument(path + ": record too long");
    // Three fields give 32 + 96 + 2 = 130 bytes; the byte after the 0x0D terminator stays 0 from
    // the zero fill.
    uint16_t header_length = uint16_t(32 + 32 * fields.size() + 2);
    std::string header(header_length, '\0');
    auto* p = reinterpret_cast<uint8_t*>(header.data());
    p[0] = has_memo ? 0xF5 : 0x03;
    StampDate(&header);
    EncodeLE32(p + 4, 0);
    EncodeLE16(p + 8, header_length);
    EncodeLE16(p + 10, uint16_t(length));
    p[28] = structural_index ? 0x01 : 0x00;
    for (size_t i = 0; i < fields.size(); ++i) {
        uint8_t* d = p + 32 + 32 * i;
        // Names are at most 10 bytes, so the 11-byte name slot keeps at least one NUL.
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = uint8_t(fields[i].type);
        EncodeLE32(d + 12, fields[i].offset);
        d[16] = fields[i].width;
        d[17] = fields[i].decimals;
    }
    p[32 + 32 * fields.size()] = 0x0D;
    // The end mark right after the header stands for zero records.
    header.push_back('\x1A');

    std::string memo_path = MemoPathFor(path);
    // Checked before the table is written, so an existing memo file fails the call with no new
    // .dbf created.
    if (has_memo && env.FileExists(memo_path)) {
        return Status::IoError("memo file exists: " + memo_path);
    }
    std::unique_ptr<RandomRWFile> file;
    // kCreateNew makes an existing table file an error instead of overwriting it.
    Status s = env.NewRandomRWFile(path, Env::OpenMode::kCreateNew, &file);
    if (s.ok()) s = file->Write(0, header);
    if (s.ok()) s = file->Sync();
    // The table file is closed before the memo file is created.
    file.reset();
    if (s.ok() && has_memo) s = FptFile::Create(memo_path, env);
    // Syncing the directory makes the new file names durable along with their contents.
    if (s.ok()) s = fileio::SyncParentDir(env, path);
    return s;
}

Status DbfTable::Open(const std::string& path, bool writable, bool trust_size_over_header,
                      std::unique_ptr<DbfTable>* table, Env& env) {
    std::unique_ptr<DbfTable> t(new DbfTable);
    t->path_ = path;
    t->env_ = &env;
    t->writable_ = writable;
    Status s = env.NewRandomRWFile(
        path, writable ? Env::OpenMode::kReadWrite : Env::OpenMode::kRead, &t->file_);
    if (!s.ok()) {
        // A missing file maps to NotFound, so callers can tell it apart from other I/O errors.
        if (s.code() == ENOENT) return Status::NotFound("table missing: " + path);
        return s;
    }
    uint64_t size = 0;
    s = t->file_->Size(&size);
    if (!s.ok()) return s;
    std::string head;
    // The fixed 32 bytes come first: they hold the header length needed to read the descriptors.
    if (size < 32 || !fileio::ReadAt(*t->file_, 0, 32, &head).ok()) {
        return Status::Corruption(path + ": not a table (shorter than its 32-byte header)");
    }
    auto* p = reinterpret_cast<const uint8_t*>(head.data());
    uint8_t version = p[0];
    // Any version byte whose low three bits are 3 is taken (0x03, 0x83), plus 0xF5.
    if ((version & 0x07) != 0x03 && version != 0xF5) {
        return Status::Corruption(path + ": unknown table version byte " + std::to_string(version) +
                                  " at offset 0");
    }
    uint32_t count = DecodeLE32(p + 4);
    t->header_length_ = DecodeLE16(p + 8);
    t->record_length_ = DecodeLE16(p + 10);
    // At least 33 bytes so a terminator fits after the fixed part, and no longer than the file.
    if (t->header_length_ < 32 + 1 || t->header_length_ > size) {
        return Status::Corruption(path + ": header length " + std::to_string(t->header_length_) +
                                  " at offset 8 does not fit the file");
    }
    s = fileio::ReadAt(*t->file_, 0, t->header_length_, &t->header_);
    if (!s.ok()) return s;
    p = reinterpret_cast<const uint8_t*>(t->header_.data());
    uint32_t offset = 1;
    size_t pos = 32;
    // Descriptors come in 32-byte steps up to 0x0D; each field's offset is rebuilt from the
    // running widths, since the stored offset may be 0.
    while (pos < t->header_length_ && p[pos] != 0x0D) {
        if (pos + 32 > t->header_length_) {
            return Status::Corruption(path + ": field descriptor at offset " + std::to_string(pos) +
                                      " runs past the header");
        }
        DbfField f;
        const char* name = reinterpret_cast<const char*>(p + pos);
        f.name.assign(name, strnlen(name, 11));
        f.name = AsciiUpper(TrimTrailingBlanks(f.name));
        f.type = char(p[pos + 11]);
        f.width = p[pos + 16];
        f.decimals = p[pos + 17];
        // Types outside CNDLMFI, zero widths and M or D fields of the wrong width reject the whole
        // table.
        if (f.name.empty() || std::string("CNDLMFI").find(f.type) == std::string::npos ||
            f.width == 0 || (f.type == 'M' && f.width != 10) || (f.type == 'D' && f.width != 8)) {
            return Status::Corruption(path + ": bad field descriptor at offset " +
                                      std::to_string(pos));
        }
        if (f.type == 'F') f.type = 'N';  // a float field reads like a numeric one
        if (f.type == 'I') {
            return Status::Corruption(path + ": binary integer field " + f.name +
                                      " is not supported");
        }
        f.offset = offset;
        offset += f.width;
        t->fields_.push_back(std::move(f));
        pos += 32;
    }
    // Reaching the header end without a 0x0D, or finding no field before it, is corruption.
    if (pos >= t->header_length_ || t->fields_.empty()) {
        return Status::Corruption(path + ": field list has no terminator within the header");
    }
    // The rebuilt offset equals 1 plus all widths, which must match the stored record length.
    if (offset != t->record_length_) {
        return Status::Corruption(path + ": record length " + std::to_string(t->record_length_) +
                                  " at offset 10 does not match the fields (" +
                                  std::to_string(offset) + ")");
    }
    // Partial trailing bytes are ignored: header 130, record 51 and a 304-byte file give (304 -
    // 130) / 51 = 3 whole records.
    uint64_t whole = (size - t->header_length_) / t->record_length_;
    // After an unclean close the size wins, and a writable table marks its header dirty so the
    // next flush stores the new count.
    if (trust_size_over_header) {
        count = uint32_t(std::min<uint64_t>(whole, UINT32_MAX));
        t->header_dirty_ = writable;
        if (writable) {
            // Drop a torn record and put the end mark back.
            uint64_t end = t->header_length_ + uint64_t(count) * t->record_length_;
            s = t->file_->Truncate(end);
            if (s.ok()) s = t->file_->Write(end, "\x1A");
            if (!s.ok()) return s;
        }
    } else if (count > whole) {
        return Status::Corruption(path + ": header says " + std::to_string(count) +
                                  " records, the file holds " + std::to_string(whole));
    }
    // Nothing is buffered yet, so both counts start equal.
    t->record_count_ = t->written_count_ = count;
    bool memo = std::any_of(t->fields_.begin(), t->fields_.end(),
                            [](const DbfField& f) { return f.type == 'M'; });
    if (memo) {
        // The memo file is opened with the same write and recovery flags as the table.
        s = FptFile::Open(MemoPathFor(path), writable, trust_size_over_header, &t->memo_, env);
        if (!s.ok()) return s;
    }
    *table = std::move(t);
    return Status::Ok();
}

Status DbfTable::Close() {
    if (!file_) return Status::Ok();
    // The flush runs before memo_ and file_ are released, as it writes through both.
    Status s = writable_ ? Flush(false) : Status::Ok();
    memo_.reset();
    file_.reset();
    return s;
}

// The cached last index is tried first and is checked by same() before it is returned, so a stale
// value only costs the full scan.
int DbfTable::FieldIndex(std::string_view name) const {
    // Called for every field access by name: compare in place, without building strings.
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; };
    auto same = [&](size_t i) {
        const std::string& f = fields_[i].name;  // stored upper case
        if (f.size() != name.size()) return false;
        size_t k = 0;
        while (k < f.size() && f[k] == upper(name[k])) ++k;
        return k == f.size();
    };
    size_t last = last_field_.load(std::memory_order_relaxed);
    if (last < fields_.size() && same(last)) return int(last);
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (same(i)) {
            last_field_.store(i, std::memory_order_relaxed);
            return int(i);
        }
    }
    return -1;
}

Status DbfTable::ReadRecord(uint32_t recno, std::string* record) {
    if (recno == 0 || recno > record_count_) {
        return Status::NotFound(path_ + ": no record " + std::to_string(recno));
    }
    if (recno > written_count_) {
        // Buffered records follow written_count_: with 10 written, record 12 sits one record into
        // append_buffer_.
        size_t at = size_t(recno - written_count_ - 1) * record_length_;
        record->assign(append_buffer_, at, record_length_);
        return Status::Ok();
    }
    if (recno < cache_first_ || recno >= cache_first_ + cache_count_) {
        // Read ahead only for a walk in record order; a seek or an index walk reads one record.
        bool sequential = cache_count_ > 0 && recno == cache_first_ + cache_count_;
        uint32_t n =
            sequential ? uint32_t(std::max<size_t>(1, kReadCacheBytes / record_length_)) : 1;
        // The read never reaches past the records in the file, e.g. 655 wanted at record 1000 of
        // 1200 gives 201.
        n = std::min(n, written_count_ - recno + 1);
        Status s = fileio::ReadAt(*file_, header_length_ + uint64_t(recno - 1) * record_length_,
                                  size_t(n) * record_length_, &read_cache_);
        if (!s.ok()) {
            // The cache is dropped on failure, as read_cache_ may hold partial bytes.
            cache_count_ = 0;
            return s;
        }
        cache_first_ = recno;
        cache_count_ = n;
    }
    record->assign(read_cache_, size_t(recno - cache_first_) * record_length_, record_length_);
    return Status::Ok();
}

Status DbfTable::WriteRecord(uint32_t recno, std::string_view record) {
    if (!writable_) return Status::InvalidArgument(path_ + ": table opened read-only");
    if (record.size() != record_length_) return Status::InvalidArgument("record length differs");
    if (recno == 0 || recno > record_count_) {
        return Status::NotFound(path_ + ": no record " + std::to_string(recno));
    }
    if (recno > written_count_) {
        size_t at = size_t(recno - written_count_ - 1) * record_length_;
        // A buffered record is changed in memory only and reaches the file with the next
        // FlushAppends.
        append_buffer_.replace(at, record_length_, record);
        return Status::Ok();
    }
    if (recno >= cache_first_ && recno < cache_first_ + cache_count_) {
        // The cached copy is updated too, so a later ReadRecord returns the new bytes without a
        // file read.
        read_cache_.replace(size_t(recno - cache_first_) * record_length_, record_length_, record);
    }
    // Dirty so the next flush rewrites the header's update date.
    header_dirty_ = true;
    return file_->Write(header_length_ + uint64_t(recno - 1) * record_length_, record);
}

Status DbfTable::AppendRecord(std::string_view record, uint32_t* recno) {
    if (!writable_) return Status::InvalidArgument(path_ + ": table opened read-only");
    if (record.size() != record_length_) return Status::InvalidArgument("record length differs");
    // The size counts the end mark too: header 130, record 51, 10 records give 130 + 11 * 51 + 1 =
    // 692 bytes.
    uint64_t new_size = header_length_ + (uint64_t(record_count_) + 1) * record_length_ + 1;
    if (new_size > kMaxTableBytes) {
        return Status::Limit(path_ + ": the table would grow past 2 GiB; record not added");
    }
    append_buffer_.append(record);
    ++record_count_;
    header_dirty_ = true;
    *recno = record_count_;
    if (append_buffer_.size() >= kAppendBufferBytes) return FlushAppends();
    return Status::Ok();
}

Status DbfTable::DiscardAfter(uint32_t n) {
    if (!writable_) return Status::InvalidArgument(path_ + ": table opened read-only");
    if (n >= record_count_) return Status::Ok();
    // Cutting into written records drops every buffered append; otherwise only the buffered tail
    // past n goes.
    if (n < written_count_) {
        written_count_ = n;
        append_buffer_.clear();
    } else {
        append_buffer_.resize(size_t(n - written_count_) * record_length_);
    }
    record_count_ = n;
    header_dirty_ = true;
    // A failed append may have left part of its bytes beyond the records written.
    const uint64_t end = header_length_ + uint64_t(written_count_) * record_length_;
    // Truncating to the written records and then writing the end mark removes any bytes a failed
    // append left behind.
    Status s = file_->Truncate(end);
    if (s.ok()) s = file_->Write(end, "\x1A");
    return s;
}

Status DbfTable::FlushAppends() {
    if (append_buffer_.empty()) return Status::Ok();
    uint64_t at = header_length_ + uint64_t(written_count_) * record_length_;
    // The end mark rides along with the records so one write places both, and it is removed again
    // before the writeback size is taken.
    append_buffer_.push_back('\x1A');
    Status s = file_->Write(at, append_buffer_);
    append_buffer_.pop_back();
    // On failure the buffer and written_count_ stay as they were, so a retry writes from the same
    // offset.
    if (!s.ok()) return s;
    // A long run of appends reaches the disk while it goes on, not all in the closing sync.
    file_->StartWriteback(at, append_buffer_.size());
    written_count_ = record_count_;
    append_buffer_.clear();
    return Status::Ok();
}

Status DbfTable::WriteHeader() {
    auto* p = reinterpret_cast<uint8_t*>(header_.data());
    EncodeLE32(p + 4, record_count_);
    StampDate(&header_);
    // Only the 32-byte fixed part is rewritten; the descriptors do not change after Create or
    // Open.
    Status s = file_->Write(0, std::string_view(header_.data(), 32));
    if (s.ok()) header_dirty_ = false;
    return s;
}

Status DbfTable::Flush(bool sync) {
    if (!writable_ || !file_) return Status::Ok();
    // Memo blocks first, then the records that point at them, then the count.
    Status s = memo_ ? memo_->Flush(sync) : Status::Ok();
    if (s.ok()) s = FlushAppends();
    if (s.ok() && header_dirty_) s = WriteHeader();
    if (s.ok() && sync) s = file_->Sync();
    return s;
}

Status DbfTable::WritePackedCopy(const std::string& new_path, const std::string& new_memo_path,
                                 uint32_t* kept, std::vector<uint32_t>* renumber,
                                 const std::function<bool(std::string_view record)>& drop) {
    // Sized record_count_ + 1 so record r indexes directly; entry 0 stays unused.
    if (renumber) renumber->assign(size_t(record_count_) + 1, 0);
    // After a successful flush every record is in the file and every memo block written.
    Status s = Flush(false);
    if (!s.ok()) return s;
    std::unique_ptr<FptFile> memo;
    if (memo_) {
        s = FptFile::Create(new_memo_path, *env_);
        if (s.ok()) s = FptFile::Open(new_memo_path, true, false, &memo, *env_);
        if (!s.ok()) return s;
    }
    std::string bytes;
    std::unique_ptr<RandomRWFile> out;
    s = env_->NewRandomRWFile(new_path, Env::OpenMode::kCreateOrTruncate, &out);
    if (!s.ok()) return s;
    // The copy starts from this table's header bytes; only its record count at offset 4 is patched
    // at the end.
    std::string buffer = header_;
    uint64_t at = 0;
    uint32_t n = 0;
    std::string rec;
    for (uint32_t r = 1; r <= record_count_ && s.ok(); ++r) {
        s = ReadRecord(r, &rec);
        if (!s.ok()) break;
        // Records marked '*' and those drop() rejects get no number in the copy.
        if (rec[0] == '*' || (drop && drop(rec))) continue;
        for (const DbfField& f : fields_) {
            // Without a memo file in this table no new one is opened, and memo pointers are copied
            // unchanged.
            if (f.type != 'M' || !memo) continue;
            const std::string text = GetText(f, rec);
            const size_t start = text.find_first_not_of(' ');
            if (start == std::string::npos) continue;
            uint64_t block = 0;
            // The pointer is parsed as decimal digits after the leading blanks; a non-digit or an
            // oversized value stops the copy with Corruption.
            for (size_t k = start; k < text.size() && s.ok(); ++k) {
                if (text[k] < '0' || text[k] > '9' || block > UINT32_MAX) {
                    s = Status::Corruption(path_ + ": memo pointer of " + f.name +
                                           " is not a number");
                }
                block = block * 10 + uint64_t(text[k] - '0');
            }
            // A blank or zero pointer is copied as it is.
            if (!s.ok() || block == 0) continue;
            uint32_t type = 0, moved = 0;
            s = memo_->Read(uint32_t(block), &bytes, &type);
            if (s.ok()) s = memo->Write(bytes, type, &moved);
            // The field's bytes are rewritten as a right-aligned number through an N view of the
            // same offset and width.
            if (s.ok()) SetInt64(DbfField{f.name, 'N', f.width, 0, f.offset}, &rec, moved);
        }
        if (!s.ok()) break;
        buffer += rec;
        ++n;
        if (renumber) (*renumber)[r] = n;
        // Full 1 MiB blocks are written during the walk, so memory use stays bounded for large
        // tables.
        if (buffer.size() >= kAppendBufferBytes) {
            s = out->Write(at, buffer);
            // On its way to the medium while the copy goes on: the closing sync waits less.
            out->StartWriteback(at, buffer.size());
            at += buffer.size();
            buffer.clear();
        }
    }
    // The end mark closes the last block, the only write when the table is small.
    buffer.push_back('\x1A');
    if (s.ok()) s = out->Write(at, buffer);
    if (s.ok()) {
        uint8_t b[4];
        EncodeLE32(b, n);
        // The count is stored after all records, as the four bytes at offset 4.
        s = out->Write(4, std::string_view(reinterpret_cast<char*>(b), 4));
    }
    if (s.ok()) s = out->Sync();
    // The table copy is synced before the new memo file is flushed and synced.
    if (s.ok() && memo) s = memo->Flush(true);
    // kept is set only when the whole copy succeeded.
    if (s.ok()) *kept = n;
    return s;
}

// A blank or zero pointer returns empty bytes with Ok; "        12" reads block 12.
Status DbfTable::ReadMemo(std::string_view record, int i, std::string* bytes) {
    const DbfField& f = fields_[size_t(i)];
    bytes->clear();
    std::string text = GetText(f, record);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return Status::Ok();
    // Only a pointer that is not blank needs the memo file.
    if (!memo_) return Status::Corruption(path_ + ": memo field without a memo file");
    uint64_t block = 0;
    for (size_t k = start; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') {
            return Status::Corruption(path_ + ": memo pointer of " + f.name + " is not a number");
        }
        block = block * 10 + uint64_t(text[k] - '0');
    }
    if (block == 0) return Status::Ok();
    if (block > UINT32_MAX) return Status::Corruption(path_ + ": memo pointer out of range");
    uint32_t type = 0;
    return memo_->Read(uint32_t(block), bytes, &type);
}

// Each write adds a new block, leaving any old block in place; WritePackedCopy copies only blocks
// that records still point at.
Status DbfTable::WriteMemo(std::string* record, int i, std::string_view bytes, bool binary) {
    const DbfField& f = fields_[size_t(i)];
    if (bytes.empty()) {
        // An empty value clears the pointer to blanks and writes no block.
        SetBlank(f, record);
        return Status::Ok();
    }
    if (!memo_) return Status::InvalidArgument(path_ + ": table has no memo file");
    uint32_t block = 0;
    // Memo type 0 marks binary and 1 text.
    Status s = memo_->Write(bytes, binary ? 0 : 1, &block);
    if (!s.ok()) return s;
    SetInt64(DbfField{f.name, 'N', f.width, 0, f.offset}, record, block);
    return Status::Ok();
}

}  // namespace zenolt
