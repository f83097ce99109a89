/*
 * Supplies the archive tests with a fixture directory built once per process by a shell script,
 * whole-file byte reads and writes, and an in-memory ZIP made only of a central directory and its
 * end record. ZipBytes writes the directory entries first, then an end record that points back at
 * them, so a reader finds the entries without any local data.
 */
#include "tests/archive/ArchiveTestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Coding.h"

namespace zenolt::test {

const std::string& ArchiveFixtureDir() {
    // The lambda runs once, on the first call, through static initialization; later calls get the
    // same path even if the script failed.
    static const std::string dir = [] {
        const char* env = std::getenv("ZENOLT_ARCHIVE_FIXTURES");
        const std::string out = env != nullptr ? env : ZENOLT_ARCHIVE_FIXTURES_DEFAULT;
        // flock on "<out>.lock" makes parallel test processes wait while one of them runs the
        // script.
        const std::string command =
            "flock '" + out + ".lock' sh '" ZENOLT_ARCHIVE_FIXTURE_SCRIPT "' '" + out + "'";
        const int rc = std::system(command.c_str());
        // The failure counts against the current test, but the path is still returned.
        if (rc != 0) ADD_FAILURE() << "fixture script failed: " << command;
        return out;
    }();
    return dir;
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string.
    s << in.rdbuf();
    return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ZipBytes(const std::vector<ZipEntrySpec>& entries, long count_override) {
    std::string out = "PK\x03\x04 no local data";  // the reader never looks here
    // The directory starts right after the placeholder prefix, so its offset is that prefix's
    // length.
    const uint32_t directory = uint32_t(out.size());
    for (const ZipEntrySpec& e : entries) {
        PutLE32(&out, 0x02014B50);
        PutLE16(&out, 20);  // made by
        PutLE16(&out, 20);  // needed
        PutLE16(&out, e.flags);
        PutLE16(&out, 0);           // method
        PutLE32(&out, e.datetime);  // time at 12, date at 14
        PutLE32(&out, 0);           // crc
        // Compressed and uncompressed sizes are both e.size, which matches method 0 (stored).
        PutLE32(&out, e.size);
        PutLE32(&out, e.size);
        PutLE16(&out, uint16_t(e.name.size()));
        PutLE16(&out, uint16_t(e.extra.size()));
        PutLE16(&out, uint16_t(e.comment.size()));
        PutLE16(&out, 0);  // disk
        PutLE16(&out, 0);  // internal attributes
        PutLE32(&out, e.attr);
        PutLE32(&out, 0);  // local header offset
        out += e.name + e.extra + e.comment;
    }
    // The size covers every entry with its name, extra field and comment.
    const uint32_t directory_size = uint32_t(out.size()) - directory;
    // A test can claim more or fewer entries than were written, for example 5 over 2 entries; an
    // override above 65535 wraps in the uint16_t cast.
    const uint16_t count =
        count_override >= 0 ? uint16_t(count_override) : uint16_t(entries.size());
    PutLE32(&out, 0x06054B50);
    PutLE16(&out, 0);
    PutLE16(&out, 0);
    PutLE16(&out, count);
    PutLE16(&out, count);
    PutLE32(&out, directory_size);
    PutLE32(&out, directory);
    PutLE16(&out, 0);
    return out;
}

}  // namespace zenolt::test
