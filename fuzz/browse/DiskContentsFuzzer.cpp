// Builds a disk's contents from records made of the fuzzer's bytes, as another program may have
// written them (folders without parents, cut and colliding paths, archive entries after
// anything), then walks every entry's path and every lookup.
// Nothing may read outside its vectors, and every path must end.
//
// Input: records of one flags byte (bit 0 folder, bit 1 archive comment, bit 2 size blank) and
// three fields (name, subdirectory, comment), each a length byte and that many bytes.
#include <cstdint>
#include <sstream>
#include <string>

#include "browse/DiskContents.h"

namespace {

bool Take(const uint8_t*& data, const uint8_t* end, std::string* field) {
    if (data >= end) return false;
    const size_t n = *data++;
    if (size_t(end - data) < n) return false;
    field->assign(reinterpret_cast<const char*>(data), n);
    data += n;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* end = data + size;
    zenolt::browse::DiskContents contents;
    zenolt::FileRecord r;
    uint32_t recno = 0;
    while (data < end && recno < 4096) {
        const uint8_t flags = *data++;
        if (!Take(data, end, &r.filename) || !Take(data, end, &r.subdirectory) ||
            !Take(data, end, &r.comments)) {
            break;
        }
        r.type = flags & 1 ? "Sub" : "txt";
        r.attr = flags & 1 ? 16 : 32;
        if (flags & 2) r.comments = zenolt::browse::kArchivedWithin + r.comments;
        r.size = flags & 4 ? std::nullopt : std::optional<int64_t>(recno);
        contents.Add(++recno, r);
    }
    volatile size_t sink = 0;
    for (size_t i = 0; i < contents.entries().size(); ++i) {
        sink = sink + contents.PathOf(int(i)).size() + size_t(contents.EntryOfRecNo(uint32_t(i)));
        sink = sink + size_t(contents.FolderOfSubdirectory(contents.entries()[i].name) + 1);
    }
    for (const zenolt::browse::DiskFolder& f : contents.folders()) {
        sink = sink + f.path.size() + f.entries.size() + f.folders.size();
    }
    return 0;
}
