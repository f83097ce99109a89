#pragma once
// Lists the table of contents of the archives the disk scan meets: ZIP, ARC and PAK, ZOO, LZH
// and ARJ. Directories only: nothing is decompressed, no checksum is verified. Each format has
// its own reader (ZipReader.h, ArcReader.h, ZooReader.h, LzhReader.h, ArjReader.h, each
// documenting its layout); this is the dispatcher in front of them. Later formats (tar, 7z,
// RAR, CAB, ISO, cpio, LZH levels 1 and 2) are one further kind, read through libarchive
// (LibArchiveReader.h); their entries keep whole paths instead of 12-character names.

#include <string>
#include <string_view>
#include <vector>

#include "catalog/archive/LibArchiveReader.h"
#include "catalog/archive/TArchiveObject.h"
#include "platform/ByteSource.h"

namespace zenolt {

class MessageService;

// Archive kinds, numbered as the scan and the catalogue know them.
enum ArchiveKind : int {
    kArchiveNone = 0,
    kArchiveZip = 1,     // ".zip"
    kArchiveArc = 2,     // ".arc"
    kArchivePak = 3,     // ".pak", read exactly like ".arc"
    kArchiveZoo = 4,     // ".zoo"
    kArchiveLzh = 5,     // ".lzh"
    kArchiveArj = 6,     // ".arj"
    kArchiveModern = 7,  // recognised by name and content: see LibArchiveReader.h
};

// The kind for a file name from its extension, without regard to ASCII case ("ARCH.ZIP" is
// kArchiveZip); kArchiveNone for any other name.
int ArchiveKindForName(std::string_view file_name);

// The kind for a file from its name and, where the name leaves it open, its first bytes: an
// ".lzh" file with a level-1 or level-2 first header, a ".tar.gz" and the like are
// kArchiveModern; the six old extensions otherwise keep their kinds.
int ArchiveKindOf(std::string_view file_name, ByteSource& source);

// Appends the entries of the archive at path, read as the given kind, to list, in archive
// order; true when list holds at least one entry afterwards. The file is opened for reading
// only: a read-only file or medium is listed; a file that cannot be opened at all yields
// nothing and no message. Kinds outside 1..7 read nothing. A damaged ZIP central directory
// shows "<file name> is corrupted, not all file info available" through messages (may be null)
// and keeps the entries before the damage.
bool ReadArchive(const std::string& path, int kind, std::vector<TArchiveObject>* list,
                 MessageService* messages);

// The same, returning the entries.
std::vector<TArchiveObject> ReadArchive(const std::string& path, int kind,
                                        MessageService* messages);

// Reads archive bytes from any source; display_name names the archive in messages. limits
// bound kArchiveModern only.
void ReadArchiveFrom(ByteSource& source, int kind, const std::string& display_name,
                     MessageService* messages, std::vector<TArchiveObject>* list,
                     const ModernArchiveLimits& limits = {});

// Any archive file by ArchiveKindOf; nothing for a file that is none or cannot be opened.
std::vector<TArchiveObject> ReadAnyArchive(const std::string& path, MessageService* messages,
                                           const ModernArchiveLimits& limits = {});

}  // namespace zenolt
