#pragma once
// Shared by the archive tests: the fixture directory made by make-fixtures.sh, a message
// recorder, a tiny ZIP writer for damage the real archiver will not make, and packed dates.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalog/archive/TArchiveObject.h"
#include "platform/MessageService.h"
#include "tests/support/TempDir.h"

namespace zenolt::test {

// The fixture directory, built on first use (under a lock, so parallel test processes wait
// for one builder). Fails the calling test when the script fails.
const std::string& ArchiveFixtureDir();

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

class RecordingMessages : public MessageService {
public:
    void ShowMessage(const std::string& caption, const std::string& text, MessageKind) override {
        shown.emplace_back(caption, text);
    }
    bool Confirm(const std::string&, const std::string&) override { return false; }

    std::vector<std::pair<std::string, std::string>> shown;
};

constexpr uint32_t Dos(int y, int mo, int d, int h, int mi, int s) {
    return (uint32_t(y - 1980) << 25) | (uint32_t(mo) << 21) | (uint32_t(d) << 16) |
           (uint32_t(h) << 11) | (uint32_t(mi) << 5) | uint32_t(s / 2);
}

// A central directory entry for ZipBytes.
struct ZipEntrySpec {
    std::string name;
    uint32_t size = 0;
    uint32_t datetime = 0;
    uint8_t attr = 0;
    std::string comment;
    std::string extra;
    uint16_t flags = 0;
};

inline ZipEntrySpec Named(std::string name, uint32_t size) {
    ZipEntrySpec entry;
    entry.name = std::move(name);
    entry.size = size;
    return entry;
}

// A ZIP holding only a central directory (no data) and its end record; count_override, when
// not negative, replaces the entry count of the end record.
std::string ZipBytes(const std::vector<ZipEntrySpec>& entries, long count_override = -1);

using zenolt::test_support::TempDir;

}  // namespace zenolt::test
