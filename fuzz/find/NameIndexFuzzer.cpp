// Reads a name index (find/NameIndexFormat.h) from the fuzzer's bytes and searches it as a find
// does: the filter's ranges, the scan, the entry lookup and every accessor of the entries found.
// A damaged index is refused or yields wrong answers; nothing may read outside the bytes.
//
// Input: a needle length (1 byte), the needle, the rest is the index.
#include <cstdint>
#include <string>
#include <string_view>

#include "find/NameIndex.h"
#include "find/NameScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t n = data[0];
    if (size < 1 + n) return 0;
    const std::string needle(reinterpret_cast<const char*>(data + 1), n);
    zenolt::find::NameIndex index;
    if (!index.Adopt(std::string(reinterpret_cast<const char*>(data + 1 + n), size - 1 - n))) {
        return 0;
    }
    volatile uint64_t sink = 0;
    for (uint32_t i = 0; i < index.size() && i < 10000; ++i) {
        sink = sink + index.kind(i) + index.name(i).size() + index.recno(i) + index.owner(i) +
               uint64_t(index.file_size(i)) + index.date(i) +
               index.disk_title(index.disk(i)).size();
    }
    if (needle.empty() || needle.find('\0') != std::string::npos) return 0;
    uint32_t hint = 0;
    for (const auto& [begin, end] : index.RangesFor(needle)) {
        zenolt::find::ForEachNameHolding(begin, end, needle, [&](const char* hit) {
            hint = index.EntryAt(hit, hint);
            sink = sink + index.name(hint).size();
            return true;
        });
    }
    return 0;
}
