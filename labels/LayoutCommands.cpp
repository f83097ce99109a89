/*
 * Implements the two layout commands. Each reads a whole file through ReadFileBytes. Compile turns
 * source text into a LayoutDocument and writes it with WriteLayout. Dump parses a layout file with
 * ReadLayout and prints DumpLayoutSource's text. Both return 0 on success or 1 after writing one
 * message line to err.
 */
#include "labels/LayoutCommands.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "labels/LayoutReader.h"
#include "labels/LayoutSource.h"
#include "labels/LayoutWriter.h"

namespace zenolt::labels {

// On error, file_size returns a value far above the limit and sets ec, so a failed size query is
// refused either way. The limit is 64u << 20 = 67108864 bytes.
bool ReadFileBytes(const std::string& path, std::string* bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    if (std::filesystem::file_size(path, ec) > (64u << 20) || ec) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

int LayoutCompile(const std::string& source_path, const std::string& out_path, std::ostream& err) {
    std::string source;
    if (!ReadFileBytes(source_path, &source)) {
        err << "Cannot read " << source_path << "\n";
        return 1;
    }
    LayoutDocument doc;
    const Status s = CompileLayoutSource(source, &doc);
    if (!s.ok()) {
        err << source_path << ": " << s.message() << "\n";
        return 1;
    }
    const std::string bytes = WriteLayout(doc);
    // Written beside the target and renamed over it, so a failed write leaves no half file.
    const std::string tmp = out_path + ".tmp";
    {
        // The temporary file is truncated first, so a leftover .tmp from an earlier failed run
        // does not add trailing bytes.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        // The stream state is tested only after close, so a failure while flushing on close is
        // also caught.
        out.close();
        if (!out) {
            err << "Cannot write " << out_path << "\n";
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return 1;
        }
    }
    std::error_code ec;
    // An existing out_path is replaced, so the old layout stays intact until the new bytes are
    // fully on disk.
    std::filesystem::rename(tmp, out_path, ec);
    if (ec) {
        err << "Cannot write " << out_path << ": " << ec.message() << "\n";
        // ec is reused here after the rename error has already been printed, so a failed cleanup
        // adds no second message.
        std::filesystem::remove(tmp, ec);
        return 1;
    }
    return 0;
}

int LayoutDump(const std::string& layout_path, std::ostream& out, std::ostream& err) {
    std::string bytes;
    if (!ReadFileBytes(layout_path, &bytes)) {
        err << "Cannot read " << layout_path << "\n";
        return 1;
    }
    LayoutDocument doc;
    const Status s = ReadLayout(bytes, &doc);
    if (!s.ok()) {
        err << layout_path << ": " << s.message() << "\n";
        return 1;
    }
    out << DumpLayoutSource(doc);
    return 0;
}

}  // namespace zenolt::labels
