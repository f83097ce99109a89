#pragma once
// Lists the table of contents of the archives the disk scan meets: ZIP, ARC and PAK, ZOO, LZH
// and ARJ. Directories only: nothing is decompressed, no checksum is verified. Each format has
// its own reader (ZipReader.h, ArcReader.h, ZooReader.h, LzhReader.h, ArjReader.h, each
// documenting its layout); this is the dispatcher in front of them.

#include <string>
#include <string_view>
#include <vector>

#include "catalog/archive/TArchiveObject.h"
#include "platform/ByteSource.h"

namespace zenolt {

class MessageService;

// Archive kinds, numbered as the scan and the catalogue know them.
enum ArchiveKind : int {
    kArchiveNone = 0,
    kArchiveZip = 1,  // ".zip"
    kArchiveArc = 2,  // ".arc"
    kArchivePak = 3,  // ".pak", read exactly like ".arc"
    kArchiveZoo = 4,  // ".zoo"
    kArchiveLzh = 5,  // ".lzh"
    kArchiveArj = 6,  // ".arj"
};

// The kind for a file name from its extension, without regard to ASCII case ("ARCH.ZIP" is
// kArchiveZip); kArchiveNone for any other name.
int ArchiveKindForName(std::string_view file_name);

// Appends the entries of the archive at path, read as the given kind, to list, in archive
// order; true when list holds at least one entry afterwards. The file is opened for reading
// only: a read-only file or medium is listed; a file that cannot be opened at all yields
// nothing and no message. Kinds outside 1..6 read nothing. A damaged ZIP central directory
// shows "<file name> is corrupted, not all file info available" through messages (may be null)
// and keeps the entries before the damage.
bool ReadArchive(const std::string& path, int kind, std::vector<TArchiveObject>* list,
                 MessageService* messages);

// The same, returning the entries.
std::vector<TArchiveObject> ReadArchive(const std::string& path, int kind,
                                        MessageService* messages);

// Reads archive bytes from any source; display_name names the archive in messages.
void ReadArchiveFrom(ByteSource& source, int kind, const std::string& display_name,
                     MessageService* messages, std::vector<TArchiveObject>* list);

}  // namespace zenolt
