/*
 * Picks an archive kind from a file's extension and, where the extension leaves it open, from the
 * file's first bytes. It then wraps the byte source in an ArchiveReadContext and hands it to the
 * matching format reader. ReadArchive opens a path for a kind the caller gives; ReadAnyArchive
 * finds the kind itself. Both name the archive in messages by the part after the last '/'.
 */
#include "catalog/archive/ArchiveReader.h"

#include "catalog/archive/ArcReader.h"
#include "catalog/archive/ArchiveReadContext.h"
#include "catalog/archive/ArjReader.h"
#include "catalog/archive/LzhReader.h"
#include "catalog/archive/ZipReader.h"
#include "catalog/archive/ZooReader.h"
#include "platform/FileByteSource.h"
#include "platform/MessageService.h"
#include "platform/Text.h"

namespace zenolt {

void ArchiveReadContext::ReportCorrupted() {
    // With no message service the report is dropped silently.
    if (messages_ == nullptr) return;
    messages_->ShowMessage("File Error",
                           display_name_ + " is corrupted, not all file info available",
                           MessageKind::kError);
}

int ArchiveKindForName(std::string_view file_name) {
    static constexpr std::string_view kExtensions[] = {".zip", ".arc", ".pak",
                                                       ".zoo", ".lzh", ".arj"};
    // The last dot decides, so "a.tar.zip" is a ZIP and a name with no dot is no archive.
    const size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return kArchiveNone;
    const std::string ext = AsciiLower(file_name.substr(dot));
    // Position i in kExtensions is kind i + 1, so the list must keep the enum's order: ".pak" at
    // index 2 gives kArchivePak (3).
    for (int i = 0; i < 6; ++i) {
        if (ext == kExtensions[i]) return i + 1;
    }
    return kArchiveNone;
}

int ArchiveKindOf(std::string_view file_name, ByteSource& source) {
    const int kind = ArchiveKindForName(file_name);
    // Only ".lzh" and names of no old kind go on to the content test. An ".lzh" whose first header
    // is level 1 or 2 becomes kArchiveModern; a name that fails the test keeps kArchiveNone or
    // kArchiveLzh.
    if (kind != kArchiveNone && kind != kArchiveLzh) return kind;
    if (IsModernArchive(file_name, source)) return kArchiveModern;
    return kind;
}

void ReadArchiveFrom(ByteSource& source, int kind, const std::string& display_name,
                     MessageService* messages, std::vector<TArchiveObject>* list,
                     const ModernArchiveLimits& limits) {
    // A fresh context is made for each call, so the entry bound counts only this archive even when
    // list already holds entries.
    ArchiveReadContext context(source, display_name, messages, list);
    switch (kind) {
        case kArchiveZip:
            ReadZipDirectory(context);
            break;
        case kArchiveArc:
        case kArchivePak:
            ReadArcDirectory(context);
            break;
        case kArchiveZoo:
            ReadZooDirectory(context);
            break;
        case kArchiveLzh:
            ReadLzhDirectory(context);
            break;
        case kArchiveArj:
            ReadArjDirectory(context);
            break;
        case kArchiveModern:
            ReadModernArchive(context, limits);
            break;
        default:
            break;
    }
}

bool ReadArchive(const std::string& path, int kind, std::vector<TArchiveObject>* list,
                 MessageService* messages) {
    // A kind outside 1..7 appends nothing, and the result still reflects the entries list held
    // before.
    if (kind < kArchiveZip || kind > kArchiveModern) return !list->empty();
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path);
    if (file) {
        const size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        ReadArchiveFrom(*file, kind, name, messages, list);
    }
    return !list->empty();
}

std::vector<TArchiveObject> ReadArchive(const std::string& path, int kind,
                                        MessageService* messages) {
    std::vector<TArchiveObject> list;
    ReadArchive(path, kind, &list, messages);
    return list;
}

std::vector<TArchiveObject> ReadAnyArchive(const std::string& path, MessageService* messages,
                                           const ModernArchiveLimits& limits) {
    std::vector<TArchiveObject> list;
    std::unique_ptr<FileByteSource> file = FileByteSource::Open(path);
    if (!file) return list;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const int kind = ArchiveKindOf(name, *file);
    if (kind != kArchiveNone) ReadArchiveFrom(*file, kind, name, messages, &list, limits);
    return list;
}

}  // namespace zenolt
