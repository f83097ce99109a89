#include "catalog/archive/LibArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalog/archive/ArchiveReadContext.h"
#include "catalog/archive/LibArchiveSource.h"
#include "platform/DirEntry.h"
#include "platform/LocalTime.h"
#include "platform/Text.h"

namespace zenolt {
namespace {

bool StartsWith(const uint8_t* p, size_t n, std::string_view magic, size_t at = 0) {
    return n >= at + magic.size() && std::memcmp(p + at, magic.data(), magic.size()) == 0;
}

bool IsCompressedStream(const uint8_t* head, size_t n) {
    static constexpr std::string_view kXz("\xFD\x37\x7A\x58\x5A\x00", 6);  // FD "7zXZ" 00
    return StartsWith(head, n, "\x1F\x8B") || StartsWith(head, n, "BZh") ||
           StartsWith(head, n, kXz) || StartsWith(head, n, "\x28\xB5\x2F\xFD");
}

// An LZH header: its method at offset 2 ("-lh5-", "-lz4-", "-lhd-" ...).
bool IsLzhHeader(const uint8_t* head, size_t n) {
    return n >= 22 && head[2] == '-' && head[3] == 'l' && (head[4] == 'h' || head[4] == 'z') &&
           head[6] == '-';
}

bool HasModernMagic(ByteSource& source, bool lzh_name) {
    std::array<uint8_t, 512> head{};
    const size_t n = source.ReadAt(0, head.size(), head.data());
    const uint8_t* p = head.data();
    // Level 0 belongs to the old LZH reader; levels 1 and 2 (and 3) come here.
    if (lzh_name) return IsLzhHeader(p, n) && p[20] != 0;
    if (IsLzhHeader(p, n)) return true;
    if (IsCompressedStream(p, n)) return true;
    if (StartsWith(p, n, "ustar", 257)) return true;
    if (StartsWith(p, n, "7z\xBC\xAF\x27\x1C") || StartsWith(p, n, "Rar!\x1A\x07") ||
        StartsWith(p, n, "MSCF") || StartsWith(p, n, "0707") || StartsWith(p, n, "\xC7\x71") ||
        StartsWith(p, n, "\x71\xC7")) {
        return true;
    }
    std::array<uint8_t, 5> cd{};
    return source.ReadAt(32769, cd.size(), cd.data()) == cd.size() &&
           std::memcmp(cd.data(), "CD001", 5) == 0;
}

uint64_t ParseDigits(const uint8_t* p, size_t n, int base) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const int c = p[i];
        const int d = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
        if (d >= base) return UINT64_MAX;
        v = v * uint64_t(base) + uint64_t(d);
    }
    return v;
}

constexpr uint64_t Align(uint64_t v, uint64_t to) { return (v + to - 1) / to * to; }

// libarchive reads a cpio symlink's target whole and reserves the size its header claims
// before it knows the bytes are there (gigabytes for a damaged header). So the headers of a
// cpio are walked first: how many entries come before the first that claims more bytes than
// the file holds (or the end, SIZE_MAX). Layouts (offset, size):
//   newc "070701"/"070702", 110-byte header, hex: filesize 54 8, namesize 94 8; name and data
//     each padded to 4 bytes
//   odc "070707", 76-byte header, octal: namesize 59 6, filesize 65 11; no padding
//   binary 0x71C7 (either byte order), 26-byte header, 16-bit words: namesize 20, filesize
//     22 (high word) and 24; name and data padded to 2 bytes
size_t CpioEntriesThatFit(ByteSource& source) {
    const uint64_t size = source.size();
    uint64_t pos = 0;
    for (size_t count = 0; count <= ArchiveReadContext::kMaxEntries; ++count) {
        uint8_t h[110];
        const size_t n = source.ReadAt(pos, sizeof h, h);
        uint64_t header_size = 0, name_size = 0, file_size = 0, name_end = 0, data_end = 0;
        if (n >= 110 && std::memcmp(h, "07070", 5) == 0 && (h[5] == '1' || h[5] == '2')) {
            header_size = 110;
            file_size = ParseDigits(h + 54, 8, 16);
            name_size = ParseDigits(h + 94, 8, 16);
            name_end = Align(pos + 110 + name_size, 4);
            data_end = Align(name_end + file_size, 4);
        } else if (n >= 76 && std::memcmp(h, "070707", 6) == 0) {
            header_size = 76;
            name_size = ParseDigits(h + 59, 6, 8);
            file_size = ParseDigits(h + 65, 11, 8);
            name_end = pos + 76 + name_size;
            data_end = name_end + file_size;
        } else if (n >= 26 && ((h[0] == 0xC7 && h[1] == 0x71) || (h[0] == 0x71 && h[1] == 0xC7))) {
            const bool le = h[0] == 0xC7;
            const auto word = [&](size_t at) {
                return le ? uint64_t(h[at]) | uint64_t(h[at + 1]) << 8
                          : uint64_t(h[at]) << 8 | uint64_t(h[at + 1]);
            };
            header_size = 26;
            name_size = word(20);
            file_size = word(22) << 16 | word(24);
            name_end = Align(pos + 26 + name_size, 2);
            data_end = Align(name_end + file_size, 2);
        } else {
            // Not a cpio at all, or no header here: libarchive stops at it by itself.
            return count == 0 ? SIZE_MAX : count;
        }
        if (name_size == UINT64_MAX || file_size == UINT64_MAX || data_end > size) return count;
        uint8_t trailer[11] = {};
        if (name_size == 11 && source.ReadAt(pos + header_size, 11, trailer) == 11 &&
            std::memcmp(trailer, "TRAILER!!!", 11) == 0) {
            return SIZE_MAX;
        }
        pos = data_end;
    }
    return SIZE_MAX;  // the entry cap comes first
}

// UCS-4 (wchar_t on Linux) to UTF-8; code points that are not characters become U+FFFD.
std::string WideToUtf8(const wchar_t* w) {
    std::string out;
    for (; *w != 0 && out.size() <= kModernNameLimit; ++w) {
        AppendUtf8(&out, static_cast<char32_t>(*w));
    }
    return out;
}

std::string EntryName(struct archive_entry* entry) {
    // Formats that store UTF-16 (7z, Joliet) keep the wide form when the process's locale
    // cannot hold the name.
    std::string wide;
    std::string_view name;
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        name = utf8;
    } else if (const wchar_t* w = archive_entry_pathname_w(entry)) {
        wide = WideToUtf8(w);
        name = wide;
    } else if (const char* raw = archive_entry_pathname(entry)) {
        name = raw;
    }
    while (name.starts_with("./")) name.remove_prefix(2);
    if (name == ".") name = {};
    if (IsValidUtf8(name)) return std::string(CutUtf8ToBytes(name, kModernNameLimit));
    return std::string(
        CutUtf8ToBytes(Cp437ToUtf8(name.substr(0, kModernNameLimit)), kModernNameLimit));
}

uint8_t EntryAttributes(struct archive_entry* entry) {
    const mode_t mode = archive_entry_mode(entry);
    uint8_t attr = S_ISDIR(mode) ? uint8_t(kAttrDirectory) : uint8_t(kAttrArchive);
    if ((mode & 0222) == 0) attr |= uint8_t(kAttrReadOnly);
    return attr;
}

// The candidate suffix the name ends with, lower case; empty for none.
std::string_view ModernSuffix(std::string_view file_name) {
    static constexpr std::string_view kSuffixes[] = {
        ".tar", ".tgz", ".taz", ".tbz", ".tbz2", ".tb2", ".txz",  ".tzst", ".gz", ".bz2",
        ".xz",  ".zst", ".7z",  ".rar", ".cab",  ".iso", ".cpio", ".lha",  ".lzh"};
    if (file_name.size() > 8) file_name = file_name.substr(file_name.size() - 8);
    const std::string lower = AsciiLower(file_name);
    for (std::string_view suffix : kSuffixes) {
        if (lower.size() > suffix.size() && std::string_view(lower).ends_with(suffix)) {
            return suffix;
        }
    }
    return {};
}

}  // namespace

bool IsModernArchive(std::string_view file_name, ByteSource& source) {
    const std::string_view suffix = ModernSuffix(file_name);
    return !suffix.empty() && HasModernMagic(source, suffix == ".lzh");
}

bool HasModernArchiveName(std::string_view file_name) { return !ModernSuffix(file_name).empty(); }

void ReadModernArchive(ArchiveReadContext& context, const ModernArchiveLimits& limits) {
    ByteSource& source = context.source();
    std::array<uint8_t, 8> head{};
    const size_t n = source.ReadAt(0, head.size(), head.data());
    // Only a compressed stream costs what it decodes: the data of the others is skipped.
    const bool compressed = IsCompressedStream(head.data(), n);
    if (compressed && source.size() > limits.compressed_limit) return;

    const Utf8Locale utf8;
    std::unique_ptr<struct archive, ArchiveFree> a(archive_read_new());
    if (!a) return;
    struct archive* ar = a.get();
    // A compressed stream is read as tar only: the other formats inside one are no case of
    // ours, and their headers could not be checked before libarchive reads them.
    archive_read_support_filter_gzip(ar);
    archive_read_support_filter_bzip2(ar);
    archive_read_support_filter_xz(ar);
    archive_read_support_filter_zstd(ar);
    archive_read_support_format_tar(ar);
    archive_read_support_format_gnutar(ar);
    size_t entries_that_fit = SIZE_MAX;
    if (!compressed) {
        archive_read_support_format_7zip(ar);
        archive_read_support_format_rar(ar);
        archive_read_support_format_rar5(ar);
        archive_read_support_format_cab(ar);
        archive_read_support_format_iso9660(ar);
        archive_read_support_format_cpio(ar);
        archive_read_support_format_lha(ar);
        entries_that_fit = CpioEntriesThatFit(source);
    }

    SourceCursor cursor{&source};
    if (OpenFromSource(ar, &cursor) != ARCHIVE_OK) return;

    // A header libarchive asks to retry is given a few chances, never a loop; headers that give
    // no entry (an image's root) count toward the bounds like the others.
    int retries = 0;
    uint64_t name_bytes = 0;
    size_t headers = 0;
    for (;;) {
        if (++headers > ArchiveReadContext::kMaxEntries + 1 ||
            (compressed && uint64_t(archive_filter_bytes(ar, 0)) > limits.decoded_budget)) {
            break;
        }
        if (headers > entries_that_fit) {
            if (context.added() > 0) context.ReportCorrupted();
            break;
        }
        struct archive_entry* entry = nullptr;
        const int r = archive_read_next_header(ar, &entry);
        if (r == ARCHIVE_EOF) break;
        if (r == ARCHIVE_RETRY && ++retries < 8) continue;
        if (r < ARCHIVE_WARN || entry == nullptr) {
            if (context.added() > 0) context.ReportCorrupted();
            break;
        }
        TArchiveObject item;
        item.name = EntryName(entry);
        if (item.name.empty() && S_ISDIR(archive_entry_mode(entry))) continue;  // an image's root
        // Directories end in "/" whatever the format's habit, as ZIP and tar store them.
        if (S_ISDIR(archive_entry_mode(entry)) && !item.name.ends_with('/') &&
            item.name.size() < kModernNameLimit) {
            item.name += '/';
        }
        // A directory has no size, whatever the format stores (ISO: its extent).
        item.size = !S_ISDIR(archive_entry_mode(entry)) && archive_entry_size_is_set(entry) &&
                            archive_entry_size(entry) > 0
                        ? uint64_t(archive_entry_size(entry))
                        : 0;
        item.attr = EntryAttributes(entry);
        if (archive_entry_mtime_is_set(entry)) {
            item.datetime = PackDosDateTime(ToLocalDateTime(archive_entry_mtime(entry)));
        }
        name_bytes += item.name.size();
        if (name_bytes > limits.name_budget || !context.Add(std::move(item))) break;
    }
}

}  // namespace zenolt
