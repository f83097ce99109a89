#pragma once
// Archives beyond the six old formats, listed through libarchive: tar (plain, gzip, bzip2, xz,
// zstd), 7z, RAR (4 and 5), CAB, ISO 9660, cpio and LZH (every header level). Only headers are
// read: 7z, RAR, CAB, ISO and plain tar skip or seek over the data; a compressed tar has to be
// decompressed to reach each header, so one whose file is larger than
// ModernArchiveLimits::compressed_limit is not listed at all.
//
// Entries keep their whole path inside the archive ("docs/readme.txt"; a directory ends in
// "/"), cut at a whole UTF-8
// character to the bytes the catalogue's FILENAME field holds. Names are UTF-8 as libarchive
// decodes them; bytes it cannot decode are kept where they are valid UTF-8 and read as code
// page 437 otherwise. The DOS date is the entry's modification time in local time (0, an empty
// date, before 1980 or after 2107); attributes: directory 16, else archive 32, read-only 1 when
// the mode has no write bit. Encrypted entries are listed by name when the headers can be read;
// an archive whose headers are encrypted gives no entries and no message.
//
// Bounds, per archive: at most ArchiveReadContext::kMaxEntries entries (and headers, also those
// that give no entry), and at most ModernArchiveLimits::decoded_budget bytes decompressed to
// reach the headers of a compressed tar (a tar bomb of
// millions of entries in a small gzip file stops there) and name_budget bytes of names. Reaching a
// bound ends the listing with the entries so far, without a message; damage after the first entry
// shows the "is corrupted" message of the old readers, damage before it nothing (the bytes were not
// an archive of ours).

#include <cstdint>
#include <string_view>

#include "platform/ByteSource.h"

namespace zenolt {

class ArchiveReadContext;

struct ModernArchiveLimits {
    // A compressed tar whose file is larger is not listed (the `[Defaults]` value
    // "CompressedArchiveLimit", in MiB; see app/SettingsDirs.h).
    uint64_t compressed_limit = uint64_t(64) << 20;
    // Decompressed bytes one archive may cost before the listing stops.
    uint64_t decoded_budget = uint64_t(1) << 30;
    // Bytes of entry names one archive may keep in memory.
    uint64_t name_budget = uint64_t(64) << 20;
};

// The longest entry name kept, in bytes: the width of FILENAME in Files.dbf.
inline constexpr size_t kModernNameLimit = 254;

// Whether the file's name and first bytes make it one of the formats above. The name picks the
// candidates (".tar", ".tgz", ".tar.gz", ".7z", ".rar", ".cab", ".iso", ".cpio", ".lha", ".lzh",
// ".gz", ".bz2", ".xz", ".zst" ...); the bytes decide: an ".lzh" file with a level-0 first header
// stays with the old LZH reader, and a ".gz" that holds no tar lists nothing.
bool IsModernArchive(std::string_view file_name, ByteSource& source);

// Whether the name alone makes the file a candidate (so other files are never opened).
bool HasModernArchiveName(std::string_view file_name);

// Lists the archive's entries into context; see above for the rules and bounds.
void ReadModernArchive(ArchiveReadContext& context, const ModernArchiveLimits& limits);

}  // namespace zenolt
