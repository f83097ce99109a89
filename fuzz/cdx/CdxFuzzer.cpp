// The input is an index file. Whatever it holds, every operation returns a status; none may
// crash, read out of bounds or loop.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "store/cdx/CdxIndex.h"
#include "store/cdx/CompoundIndex.h"

using namespace zenolt::cdx;

namespace {

std::string TempPath() {
    // The process id keeps parallel fuzzer processes from writing the same file; the static builds
    // the path once.
    static const std::string path = "/tmp/zenolt-cdx-fuzz-" + std::to_string(getpid()) + ".cdx";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 128 KiB are skipped.
    if (size > (1u << 17)) return 0;
    const std::string path = TempPath();
    {
        // The index opens from a path, so the bytes are written to a file first.
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::unique_ptr<CompoundIndex> index;
    if (!CompoundIndex::Open(path, &index).ok()) return 0;
    static_cast<CdxIndex*>(index.get())->SetCachePages(16);
    // At most 8 tags are walked, each from its first key until a status fails.
    for (size_t t = 0; t < index->tags().size() && t < 8; ++t) {
        auto it = index->NewIterator(int(t));
        zenolt::Status s = it->SeekToFirst();
        while (s.ok() && it->Valid()) {
            (void)it->key();
            s = it->Next();
        }
        (void)it->Seek("M");
    }
    (void)index->Check();
    if (!index->tags().empty()) {
        const uint16_t key_length = index->tags()[0].key_length;
        // Forty keys of tag 0's key length, built from seven letters (A + r % 7), so keys repeat;
        // the first failing insert stops the loop.
        for (uint32_t r = 1; r <= 40; ++r) {
            std::string key(key_length, char('A' + r % 7));
            if (!index->Insert(0, key, r).ok()) break;
        }
        (void)index->Erase(0, std::string(key_length, 'A'), 7);
        (void)index->Check();
    }
    // The index is closed before the next input rewrites the file.
    index.reset();
    return 0;
}
