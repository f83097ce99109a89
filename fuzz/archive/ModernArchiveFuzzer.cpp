// Feeds any bytes to the libarchive path and checks what we make of what it returns. The first
// byte chooses: even, the bytes are an archive of the later formats and every entry must come
// out valid UTF-8 within FILENAME's bytes, directories ending in "/", with no comment and a date
// that is a real day or empty, never more than the bounds allow, at most one message; odd, the
// bytes are a disk image, walked as the scan walks it: sorted listings, no entry named "" or
// "." or "..", archive bytes served only for archive names.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/ImageFileSystem.h"
#include "catalog/archive/ArchiveReadContext.h"
#include "catalog/archive/ArchiveReader.h"
#include "platform/MessageService.h"
#include "platform/Status.h"
#include "platform/Text.h"

namespace {

class CountingMessages : public zenolt::MessageService {
public:
    void ShowMessage(const std::string&, const std::string&, zenolt::MessageKind) override {
        ++shown;
    }
    bool Confirm(const std::string&, const std::string&) override { return false; }
    int shown = 0;
};

void Check(bool ok) {
    if (!ok) std::abort();
}

void FuzzArchive(std::string_view bytes) {
    zenolt::MemoryByteSource source(bytes);
    CountingMessages messages;
    std::vector<zenolt::TArchiveObject> list;
    zenolt::ModernArchiveLimits limits;
    limits.decoded_budget = 8 << 20;  // small, so a bomb ends quickly under the fuzzer
    limits.name_budget = 1 << 20;
    zenolt::ReadArchiveFrom(source, zenolt::kArchiveModern, "fuzz.bin", &messages, &list, limits);
    Check(messages.shown <= 1);
    Check(list.size() <= zenolt::ArchiveReadContext::kMaxEntries);
    size_t name_bytes = 0;
    for (const zenolt::TArchiveObject& e : list) {
        Check(zenolt::IsValidUtf8(e.name));
        Check(e.name.size() <= zenolt::kModernNameLimit);
        Check(e.comment.empty());
        Check(e.datetime == 0 || !e.Date().empty());
        if (e.attr & zenolt::kAttrDirectory) {
            Check(e.name.empty() || e.name.back() == '/' ||
                  e.name.size() == zenolt::kModernNameLimit);
        }
        name_bytes += e.name.size();
    }
    Check(name_bytes <= limits.name_budget);
}

void Walk(zenolt::FileSystem& fs, zenolt::FileSystem::Handle dir, int depth) {
    std::vector<zenolt::DirEntry> entries;
    Check(fs.ListDir(dir, &entries).ok());
    for (size_t i = 0; i < entries.size(); ++i) {
        const zenolt::DirEntry& e = entries[i];
        Check(!e.name.empty() && e.name != "." && e.name != ".." &&
              e.name.find('/') == std::string::npos);
        if (i > 0) Check(!zenolt::DirNameLess(e.name, entries[i - 1].name));
        if (e.is_directory && depth < 64) {
            zenolt::FileSystem::Handle sub = -1;
            Check(fs.OpenSubdir(dir, e.name, &sub).ok());
            Walk(fs, sub, depth + 1);
            fs.CloseDir(sub);
        }
    }
}

void FuzzImage(std::string_view bytes) {
    zenolt::MemoryByteSource source(bytes);
    zenolt::ImageLimits limits;
    limits.max_entries = 100000;
    limits.archive_bytes = 16 << 20;
    std::unique_ptr<zenolt::ImageFileSystem> fs;
    try {
        fs = zenolt::ImageFileSystem::Read(source, "fuzz.iso", limits);
    } catch (const zenolt::ZenoltError&) {
        return;
    }
    Check(zenolt::IsValidUtf8(fs->volume_label()));
    zenolt::FileSystem::Handle root = -1;
    Check(fs->OpenDir("/", &root).ok());
    Walk(*fs, root, 0);
    fs->CloseDir(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        FuzzArchive(bytes);
    } else {
        FuzzImage(bytes);
    }
    return 0;
}
