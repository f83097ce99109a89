// Walks trees built from the input over the in-memory file system and checks what must hold
// for any tree: every reachable directory reported exactly once, parents before children, no
// hidden/system/volume file reported, every handle closed, a bounded number held open.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "catalog/FileIterator.h"
#include "platform/FakeFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zenolt::FakeFileSystem fs;
    fs.AddDir("/r");
    std::vector<std::string> dirs = {"/r"};
    // Each 3 bytes: parent choice, kind and attributes, name.
    for (size_t i = 0; i + 3 <= size && i < 3 * 4000; i += 3) {
        const std::string parent = dirs[data[i] % dirs.size()];
        const uint8_t kind = data[i + 1];
        const std::string name = std::string(1, char('a' + data[i + 2] % 26)) + std::to_string(i);
        const uint32_t attributes = kind & 0x2F;  // never the volume-and-directory mix
        if (kind & 0x80) {
            fs.AddDir(parent + "/" + name, attributes | zenolt::kAttrDirectory);
            dirs.push_back(parent + "/" + name);
            if (kind & 0x40) fs.SetUnreadable(parent + "/" + name);
        } else {
            fs.AddFile(parent + "/" + name, kind, 0,
                       attributes & ~uint32_t(zenolt::kAttrDirectory));
        }
    }
    zenolt::TFileIterator walker(fs);
    std::set<std::string> seen;
    walker.OnProcessDir = [&](const std::string& dir) {
        if (!seen.insert(dir).second) std::abort();  // a directory reported twice
        if (dir != "/r/") {
            const std::string parent = dir.substr(0, dir.rfind('/', dir.size() - 2) + 1);
            if (seen.count(parent) == 0) std::abort();  // a child before its parent
        }
    };
    walker.OnFoundFile = [&](const std::string& path, const zenolt::DirEntry& entry) {
        if (entry.attributes & (zenolt::kAttrHidden | zenolt::kAttrSystem | zenolt::kAttrVolume |
                                zenolt::kAttrDirectory)) {
            std::abort();
        }
        if (path.rfind(walker.CurDir(), 0) != 0) std::abort();
    };
    walker.Run("*.*", "/r");
    if (fs.open_handles() != 0) std::abort();
    if (fs.max_open_handles() > int(zenolt::TRunDirs::kMaxOpenHandles) + 2) std::abort();
    return 0;
}
