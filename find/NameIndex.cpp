/*
 * Builds, stores, loads and searches a compact copy of the Files table's names. The layout is a
 * header (magic, version, racy flag, the table's stamp, counts), each name as a kind byte, its
 * case-folded text and a NUL, parallel per-entry columns (offset, recno, owner, disk, size, date),
 * a trigram bitmap per block of entries, and the disk titles. Build walks the table and Save
 * writes the bytes through a temporary file and a rename; Load maps that file, and Adopt takes
 * bytes held in memory. Both go through Attach, which checks the layout and points every column
 * into the bytes. RangesFor narrows a search to the blocks that can hold a needle, and EntryAt
 * turns a hit's position back into an entry number.
 */
#include "find/NameIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <utility>

#include "find/CaseFold.h"
#include "find/CatalogueFinder.h"
#include "store/Catalogue.h"

namespace zenolt::find {
namespace {

// Rounds up to a multiple of 8, for example 13 becomes 16 and 16 stays 16.
uint64_t Align8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

template <typename T>
void Put(std::string* out, T value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof value);  // little-endian hosts
}

// Copies rather than casts, since p may point at an unaligned spot such as the titles after the
// names.
template <typename T>
T Get(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// For example, 2 seconds and 5 nanoseconds give 2000000005.
int64_t Nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

}  // namespace

// The stamp takes the table file's size, times, inode and device, and the 32-bit count at bytes 4
// to 7 of its header. Load accepts an index only when the stamp stored in it equals this one. A
// missing table gives NotFound, and other failures give IoError.
Status StampTable(const std::string& path, TableStamp* stamp) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? Status::NotFound(path + ": not found")
                               : Status::IoError(path + ": " + std::strerror(errno), errno);
    }
    struct stat st {};
    char header[8] = {};
    const bool ok = ::fstat(fd, &st) == 0 && ::pread(fd, header, 8, 0) == 8;
    // errno is taken before close, which could overwrite it.
    const int error = errno;
    ::close(fd);
    if (!ok) return Status::IoError(path + ": cannot be read", error);
    *stamp = TableStamp{};
    stamp->size = uint64_t(st.st_size);
    stamp->mtime_ns = Nanoseconds(st.st_mtim);
    stamp->ctime_ns = Nanoseconds(st.st_ctim);
    stamp->inode = st.st_ino;
    stamp->device = st.st_dev;
    stamp->records = Get<uint32_t>(header + 4);
    return Status::Ok();
}

NameIndex::NameIndex() = default;

NameIndex::~NameIndex() {
    if (map_ != nullptr) ::munmap(map_, map_bytes_);
}

NameIndex::NameIndex(NameIndex&& o) noexcept { *this = std::move(o); }

// The column pointers point into owned_ or into the mapping, and moving a std::string can move its
// buffer, so Attach rebuilds them on the new storage instead of copying them.
NameIndex& NameIndex::operator=(NameIndex&& o) noexcept {
    if (this == &o) return *this;
    if (map_ != nullptr) ::munmap(map_, map_bytes_);
    map_ = std::exchange(o.map_, nullptr);
    map_bytes_ = std::exchange(o.map_bytes_, 0);
    // This must be checked before owned_ is moved, because after the move o.owned_.data() no
    // longer matches o.data_.
    const bool owned = o.data_ != nullptr && o.data_ == o.owned_.data();
    owned_ = std::move(o.owned_);
    // The source is left empty, and its map_ is already null, so its destructor unmaps nothing.
    o.data_ = nullptr;
    if (owned) {
        Attach(owned_.data(), owned_.size(), nullptr);
    } else if (map_ != nullptr) {
        Attach(static_cast<const char*>(map_), map_bytes_, nullptr);
    } else {
        data_ = nullptr;
    }
    return *this;
}

// Returns false on any failure. A failure before the mapping succeeds keeps the previous contents,
// while a failed Attach leaves this index empty.
bool NameIndex::Load(const std::string& path, const TableStamp& stamp) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A file too short for a header is refused before it is mapped.
    if (::fstat(fd, &st) != 0 || st.st_size < kNameIndexHeaderSize) {
        ::close(fd);
        return false;
    }
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    *this = NameIndex();
    map_ = map;
    map_bytes_ = size_t(st.st_size);
    if (!Attach(static_cast<const char*>(map), map_bytes_, &stamp)) {
        ::munmap(map_, map_bytes_);
        map_ = nullptr;
        data_ = nullptr;
        return false;
    }
    return true;
}

// Header offsets: 8 holds the version, 12 the flags, 16 the stamp, 64 the entry count n, 68 the
// title count, 72 and 80 the byte counts of the names and titles, and 88, 92 and 96 the filter's
// block size, row count and byte count. A null want skips the stamp check.
bool NameIndex::Attach(const char* data, size_t bytes, const TableStamp* want) {
    if (bytes < size_t(kNameIndexHeaderSize) || std::memcmp(data, kNameIndexMagic, 8) != 0 ||
        Get<uint32_t>(data + 8) != kNameIndexVersion) {
        return false;
    }
    const bool racy = (Get<uint32_t>(data + 12) & kNameIndexRacy) != 0;
    if (want != nullptr) {
        TableStamp stored;
        std::memcpy(&stored, data + 16, sizeof stored);
        // An index built while the table was racy is never taken from a file, but in memory (want
        // null) it is accepted.
        if (racy || !(stored == *want)) return false;
    }
    const uint64_t n = Get<uint32_t>(data + 64), d = Get<uint32_t>(data + 68);
    const uint64_t names = Get<uint64_t>(data + 72), titles = Get<uint64_t>(data + 80);
    // Capping both counts at the buffer size keeps the sums below from wrapping.
    if (names > bytes || titles > bytes) return false;
    const uint64_t arrays = kNameIndexHeaderSize + Align8(names);
    const uint64_t blocks = (n + kFilterBlockEntries - 1) / kFilterBlockEntries;
    const uint64_t words = (blocks + 63) / 64;
    if (Get<uint32_t>(data + 88) != kFilterBlockEntries ||
        Get<uint32_t>(data + 92) != kFilterRows ||
        Get<uint64_t>(data + 96) != uint64_t(kFilterRows) * words * 8) {
        return false;
    }
    // After the names come four 4-byte columns (16n), the 8-byte sizes (8n) and the dates padded
    // to 8. For example, n = 3 puts the filter at arrays + 48 + 24 + 16 = arrays + 88.
    const uint64_t filter_at = arrays + 16 * n + 8 * n + Align8(4 * n);
    const uint64_t total = filter_at + uint64_t(kFilterRows) * words * 8 + titles;
    // The sizes must add up exactly, and the last name byte must be NUL, so a scan for a name's
    // end stays inside the names.
    if (total != bytes || (n > 0 && (names == 0 || data[kNameIndexHeaderSize + names - 1] != 0))) {
        return false;
    }
    std::vector<std::string> disks;
    // The titles sit at the end, each as a 4-byte length followed by its bytes, and each length is
    // checked against what remains.
    const char* t = data + total - titles;
    const char* t_end = data + total;
    for (uint64_t i = 0; i < d; ++i) {
        if (t_end - t < 4) return false;
        const uint32_t len = Get<uint32_t>(t);
        t += 4;
        if (uint64_t(t_end - t) < len) return false;
        disks.emplace_back(t, len);
        t += len;
    }
    // The fields are set only after every check has passed.
    data_ = data;
    racy_ = racy;
    count_ = uint32_t(n);
    names_ = data + kNameIndexHeaderSize;
    names_bytes_ = names;
    const char* a = data + arrays;
    offset_ = reinterpret_cast<const uint32_t*>(a);
    recno_ = offset_ + n;
    owner_ = recno_ + n;
    disk_ = owner_ + n;
    // The column offsets inside the bytes are multiples of 8 (16n from an 8-aligned start), and
    // dates follow the sizes at 24n.
    size_ = reinterpret_cast<const int64_t*>(a + 16 * n);
    date_ = reinterpret_cast<const uint32_t*>(a + 24 * n);
    filter_ = reinterpret_cast<const uint64_t*>(data + filter_at);
    filter_words_ = words;
    disks_ = std::move(disks);
    return true;
}

// Takes index bytes without any stamp check and leaves the index empty if they do not validate.
bool NameIndex::Adopt(std::string bytes) {
    *this = NameIndex();
    owned_ = std::move(bytes);
    if (Attach(owned_.data(), owned_.size(), nullptr)) return true;
    data_ = nullptr;
    return false;
}

NameIndex NameIndex::Build(CatalogueReader& reader, const TableStamp& stamp) {
    std::string names;
    std::vector<uint32_t> offset, recno, owner, disk, date;
    std::vector<int64_t> size;
    std::vector<std::string> titles;
    std::unordered_map<std::string, uint32_t> disk_ids;
    // Only the columns the index keeps are read (a whole row costs twice as much).
    uint32_t archive = 0;
    std::string archive_disk;
    for (TableCursor f = reader.AllFiles(); !f.Eof(); f.Next()) {
        if (f.Deleted()) continue;
        const std::string filename = f.Text(FileColumn::kFileName);
        const std::string diskname = f.Text(FileColumn::kDiskName);
        const int attr = int(f.Int(FileColumn::kAttr));
        const EntryKind kind = KindOf(filename, attr, f.Text(FileColumn::kComments));
        offset.push_back(uint32_t(names.size()));
        // The offset points at the kind byte. A folder's name is kept without its leading "\", as
        // FoundEntry holds it.
        names.push_back(char(kind));
        AppendFolded(kind == kFolderEntry ? std::string_view(filename).substr(1)
                                          : std::string_view(filename),
                     &names);
        names.push_back('\0');
        recno.push_back(f.RecNo());
        if (kind == kFileEntry) {
            archive = f.RecNo();
            archive_disk = diskname;
        }
        owner.push_back(kind == kArchivedEntry && archive_disk == diskname ? archive : 0);
        // Disks are numbered in order of first appearance, so disks A, B, A get 0, 1, 0.
        auto [it, added] = disk_ids.try_emplace(diskname, uint32_t(titles.size()));
        if (added) titles.push_back(diskname);
        disk.push_back(it->second);
        // -1 stands for "no size", for folders and for blank SIZE fields.
        size.push_back(
            kind == kFolderEntry || f.IsBlank(FileColumn::kSize) ? -1 : f.Int(FileColumn::kSize));
        const DbfDate d = f.Date(FileColumn::kDateTime);
        // The date is packed as year, month, day decimal digits, so numeric order is date order,
        // and 0 means no date.
        date.push_back(d.IsEmpty() ? 0 : uint32_t(d.year * 10000 + d.month * 100 + d.day));
    }
    // Offsets are 32-bit, so all names must fit in 4 GiB.
    if (names.size() > UINT32_MAX) throw ZenoltError(Status::Limit("too many names to index"));

    // The trigram filter, block by block.
    const uint64_t blocks = (offset.size() + kFilterBlockEntries - 1) / kFilterBlockEntries;
    const uint64_t words = (blocks + 63) / 64;
    std::vector<uint64_t> filter(size_t(kFilterRows * words), 0);
    // Row TrigramRow(a,b,c) has one bit per block, set when any name in that block holds the
    // trigram. For example, block 70 sets bit 6 of word 1. Names shorter than 3 bytes set nothing.
    for (size_t i = 0; i < offset.size(); ++i) {
        const uint64_t block = i / kFilterBlockEntries;
        const uint64_t bit = uint64_t(1) << (block % 64);
        const auto* p = reinterpret_cast<const unsigned char*>(names.data()) + offset[i] + 1;
        for (; p[0] != 0 && p[1] != 0 && p[2] != 0; ++p) {
            filter[TrigramRow(p[0], p[1], p[2]) * words + block / 64] |= bit;
        }
    }

    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // The flag is set when the table changed less than kRacySeconds before this build, and Attach
    // then refuses the file when it is loaded.
    const bool racy = Nanoseconds(now) - stamp.mtime_ns < int64_t(kRacySeconds) * 1000000000;
    std::string title_bytes;
    for (const std::string& t : titles) {
        Put(&title_bytes, uint32_t(t.size()));
        title_bytes += t;
    }
    const uint64_t n = offset.size();
    std::string out;
    // 28 bytes per entry is four 4-byte columns, the 8-byte size and the 4-byte date.
    out.reserve(kNameIndexHeaderSize + Align8(names.size()) + 28 * n + 8 + title_bytes.size());
    out.append(kNameIndexMagic, 8);
    Put(&out, kNameIndexVersion);
    Put(&out, racy ? kNameIndexRacy : 0u);
    // The stamp is copied raw, and Attach reads it back the same way, so TableStamp's layout is
    // part of the format.
    out.append(reinterpret_cast<const char*>(&stamp), sizeof stamp);
    Put(&out, uint32_t(n));
    Put(&out, uint32_t(titles.size()));
    Put(&out, uint64_t(names.size()));
    Put(&out, uint64_t(title_bytes.size()));
    Put(&out, kFilterBlockEntries);
    Put(&out, kFilterRows);
    Put(&out, uint64_t(filter.size() * 8));
    out.resize(kNameIndexHeaderSize, '\0');
    out += names;
    out.resize(kNameIndexHeaderSize + Align8(names.size()), '\0');
    const auto append = [&out](const auto& v) {
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof v[0]);
    };
    append(offset);
    append(recno);
    append(owner);
    append(disk);
    append(size);
    append(date);
    // Padding the dates to 8 bytes starts the filter where Attach computes filter_at.
    out.resize(Align8(out.size()), '\0');
    append(filter);
    out += title_bytes;

    NameIndex index;
    index.owned_ = std::move(out);
    // The result is ignored, since these bytes were just laid out in the format Attach expects.
    index.Attach(index.owned_.data(), index.owned_.size(), nullptr);
    return index;
}

namespace {

// Removes the temporary files of builders that died before renaming theirs (path + ".tmp" +
// process number); a living builder's file stays.
void RemoveDeadBuilders(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string prefix = path.substr(slash + 1) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const struct dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (!name.starts_with(prefix) || name.size() == prefix.size()) continue;
        const std::string digits(name.substr(prefix.size()));
        // Only suffixes of up to 9 digits are taken, so std::stol cannot overflow, and names such
        // as ".tmpx" are skipped.
        if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) {
            continue;
        }
        // Signal 0 only probes. ESRCH means no such process, while EPERM means the process lives
        // under another user, so its file stays.
        if (::kill(pid_t(std::stol(digits)), 0) != 0 && errno == ESRCH) {
            ::unlink((dir + "/" + std::string(name)).c_str());
        }
    }
    ::closedir(d);
}

}  // namespace

// Writes to path + ".tmp" + pid and then renames it, so a reader opens either the whole old file
// or the whole new one.
Status NameIndex::Save(const std::string& path) const {
    if (data_ == nullptr) return Status::InvalidArgument("no index to save");
    RemoveDeadBuilders(path);
    const size_t bytes = data_ == owned_.data() ? owned_.size() : map_bytes_;
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Status::IoError(temp + ": " + std::strerror(errno), errno);
    size_t done = 0;
    while (done < bytes) {
        const ssize_t w = ::write(fd, data_ + done, bytes - done);
        // A write of zero bytes is treated as a failure too, and the temporary file is removed.
        if (w <= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return Status::IoError(temp + ": " + std::strerror(error), error);
        }
        done += size_t(w);
    }
    // Errors from close are reported as well as rename failures.
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Status::IoError(path + ": " + std::strerror(error), error);
    }
    return Status::Ok();
}

// A title number out of range gives an empty string.
const std::string& NameIndex::disk_title(uint32_t d) const {
    static const std::string none;
    return d < disks_.size() ? disks_[d] : none;
}

// Skips the kind byte and stops at the NUL or at the end of the names. A damaged offset past the
// end gives an empty view.
std::string_view NameIndex::name(uint32_t i) const {
    const uint64_t start = uint64_t(offset_[i]) + 1;
    if (start >= names_bytes_) return {};
    const void* nul = std::memchr(names_ + start, 0, names_bytes_ - start);
    const char* end = nul != nullptr ? static_cast<const char*>(nul) : names_ + names_bytes_;
    return std::string_view(names_ + start, size_t(end - (names_ + start)));
}

// The needle is compared byte for byte with the stored folded names. Candidate blocks are those
// whose rows hold every trigram of the needle, for example "abc" and "bcd" for "abcd", not
// necessarily within one name. So the ranges can include names that do not match, but every
// matching name lies inside them. Needles under 3 bytes get the whole names.
std::vector<std::pair<const char*, const char*>> NameIndex::RangesFor(
    std::string_view needle) const {
    std::vector<std::pair<const char*, const char*>> ranges;
    if (count_ == 0) return ranges;
    if (needle.size() < 3 || filter_words_ == 0) {
        ranges.emplace_back(names_begin(), names_end());
        return ranges;
    }
    std::vector<uint64_t> blocks(filter_words_, ~uint64_t(0));
    const auto* t = reinterpret_cast<const unsigned char*>(needle.data());
    for (size_t j = 0; j + 2 < needle.size(); ++j) {
        const uint64_t* row =
            filter_ + uint64_t(TrigramRow(t[j], t[j + 1], t[j + 2])) * filter_words_;
        for (uint64_t w = 0; w < filter_words_; ++w) blocks[w] &= row[w];
    }
    // Bits past the last real block in the last word are dropped, and since bits come in ascending
    // order the loop can stop there.
    const uint64_t block_count = (uint64_t(count_) + kFilterBlockEntries - 1) / kFilterBlockEntries;
    // Offsets come from the file: a damaged one may point anywhere, so each is held inside the
    // names and the ranges must ascend.
    const auto start_of = [&](uint64_t block) {
        if (block * kFilterBlockEntries >= count_) return names_end();
        return names_ + std::min<uint64_t>(offset_[block * kFilterBlockEntries], names_bytes_);
    };
    for (uint64_t w = 0; w < filter_words_; ++w) {
        for (uint64_t bits = blocks[w]; bits != 0; bits &= bits - 1) {
            const uint64_t block = w * 64 + uint64_t(__builtin_ctzll(bits));
            if (block >= block_count) break;
            const char* begin = start_of(block);
            const char* end = start_of(block + 1);
            // A range out of order means damaged offsets, so the whole names are scanned instead.
            if (end < begin || (!ranges.empty() && begin < ranges.back().second)) {
                ranges.assign(1, {names_begin(), names_end()});
                return ranges;
            }
            // Neighbouring blocks are merged into one range.
            if (!ranges.empty() && ranges.back().second == begin) {
                ranges.back().second = end;
            } else {
                ranges.emplace_back(begin, end);
            }
        }
    }
    return ranges;
}

// Returns the largest i with offset_[i] <= p's position and expects a non-empty index. For
// example, with hint 10 and the hit in entry 15, hi tries 11, 13 and 17, then bisection over 13 to
// 17 settles on 15.
uint32_t NameIndex::EntryAt(const char* p, uint32_t hint) const {
    const uint64_t pos = uint64_t(p - names_);
    // Galloping from the hint: hits come in ascending order, mostly close together.
    uint32_t lo = hint < count_ ? hint : 0;
    // A hint already past the position restarts the search from entry 0.
    if (offset_[lo] > pos) lo = 0;
    uint32_t step = 1;
    uint32_t hi = lo + 1;
    while (hi < count_ && offset_[hi] <= pos) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    if (hi > count_) hi = count_;
    while (hi - lo > 1) {  // offset_[lo] <= pos < offset_[hi]
        const uint32_t mid = lo + (hi - lo) / 2;
        if (offset_[mid] <= pos) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return lo;
}

}  // namespace zenolt::find
