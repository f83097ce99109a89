/*
 * Picks the built-in layouts for a paper size and copies the system's set into a labels folder
 * without overwriting files already there.
 */
#include <filesystem>
#include <fstream>

#include "labels/BuiltinLayouts.h"

namespace zenolt::labels {

std::vector<BuiltinLayout> BuiltinLayoutsFor(PaperSize paper) {
    std::vector<BuiltinLayout> set;
    for (const BuiltinLayout& layout : AllBuiltinLayouts()) {
        if (layout.paper == paper) set.push_back(layout);
    }
    return set;
}

const std::vector<BuiltinLayout>& BuiltinLayouts() {
    // Initialised on the first call only, so a later change of the system's paper size is not
    // seen.
    static const std::vector<BuiltinLayout> set = BuiltinLayoutsFor(SystemPaperSize());
    return set;
}

int FillLabelsDir(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int written = 0;
    for (const BuiltinLayout& layout : BuiltinLayouts()) {
        const std::filesystem::path path = std::filesystem::path(dir) / layout.file_name;
        // Errors go into ec instead of being thrown; when the check itself fails, the file counts
        // as absent and the write is tried.
        if (std::filesystem::exists(path, ec)) continue;
        std::ofstream out(path, std::ios::binary);
        out.write(layout.bytes.data(), std::streamsize(layout.bytes.size()));
        // Counted only when the stream is still good after the write.
        if (out) ++written;
    }
    return written;
}

}  // namespace zenolt::labels
