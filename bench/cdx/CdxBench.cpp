// Times the index operations a catalogue of Files-shaped records needs: a DISKNAME tag (25-byte
// keys arriving in ascending order) and a FILENAME tag (240-byte keys, names of varying length,
// random order) in one file.

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "store/cdx/CompoundIndex.h"

using namespace zenolt;
using namespace zenolt::cdx;

namespace {

// Reads seconds from the monotonic steady clock; only the difference between two calls means
// anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor time of this process: the machine may be shared, so wall time alone misleads.
double Cpu() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    // Adds user and system time, seconds and microseconds separately: 1 s 600000 us plus 0 s
    // 500000 us gives 1 + 1.1 = 2.1 s.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long PeakRssKb() {
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is the peak over the whole process so far, in kilobytes on Linux, so later reports
    // never show less and callers divide by 1024 for MB.
    return u.ru_maxrss;
}

// A failing status prints its message and ends the process with exit code 1, so each call wrapped
// in Die below either succeeds or stops the run.
void Die(const Status& s) {
    if (!s.ok()) {
        std::fprintf(stderr, "error: %s\n", s.message().c_str());
        std::exit(1);
    }
}

// A thousand consecutive records share one key, zero-padded so that keys sort as the numbers do,
// then space-padded to the tag's 25 bytes: records 1000 to 1999 all give "Disk 000001", so keys
// arrive in ascending order.
std::string DiskKey(uint32_t i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Disk %06u", i / 1000);
    std::string key = buf;
    key.resize(25, ' ');
    return key;
}

// Each name is 4 to 43 characters (4 + 0..39) from the 38 listed characters; sizeof minus one
// leaves out the terminating NUL. Names are padded to the 240-byte tag, and their order follows
// the generator, so inserts land anywhere in the tag.
std::string FileKey(std::mt19937& rng) {
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789_.";
    size_t n = 4 + rng() % 40;
    std::string key;
    for (size_t i = 0; i < n; ++i) key.push_back(kChars[rng() % (sizeof kChars - 1)]);
    key.resize(240, ' ');
    return key;
}

// Tags are addressed by position: 0 is DISKNAME and 1 is FILENAME in Insert and NewIterator, and
// their widths match the padding of DiskKey and FileKey.
const std::vector<TagDefinition> kTags = {{"DISKNAME", "DISKNAME", 25},
                                          {"FILENAME", "LEFT(FILENAME,240)", 240}};

}  // namespace

int main(int argc, char** argv) {
    uint32_t records = 1000000;
    std::string work = std::filesystem::temp_directory_path().string();
    // Arguments are read in flag-value pairs: an unknown flag's value is skipped, and a last flag
    // with no value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0) records = uint32_t(std::atol(argv[i + 1]));
        if (std::strcmp(argv[i], "--work") == 0) work = argv[i + 1];
    }
#ifndef NDEBUG
    std::printf("warning: built with assertions; figures are not representative\n");
#endif
    // The process id in the name keeps two runs in the same directory from sharing a file.
    const std::string path = work + "/cdx_bench_" + std::to_string(getpid()) + ".cdx";
    std::printf("%u records, file %s\n", records, path.c_str());

    // Appending: the tags grow one record at a time, as a table append does.
    Die(CompoundIndex::Build(path, kTags, {{}, {}}));
    std::mt19937 rng(42);
    double t0 = Now();
    double c0 = Cpu();
    {
        std::unique_ptr<CompoundIndex> index;
        Die(CompoundIndex::Open(path, &index));
        for (uint32_t r = 1; r <= records; ++r) {
            Die(index->Insert(0, DiskKey(r), r));
            Die(index->Insert(1, FileKey(rng), r));
        }
        // Flush is inside the timed span, so the append figure includes writing the index out.
        Die(index->Flush());
    }
    double append = Now() - t0;
    // The per-record figure is CPU seconds scaled to microseconds: 2.5 s over 1,000,000 records
    // prints 2.50 us/record.
    std::printf(
        "append %u records, two tags:      %8.3f s  (cpu %.3f s, %.2f us/record), "
        "file %.1f MB, peak RSS %.1f MB\n",
        records, append, Cpu() - c0, (Cpu() - c0) * 1e6 / records,
        double(std::filesystem::file_size(path)) / 1e6, double(PeakRssKb()) / 1024);

    // Walk and check.
    t0 = Now();
    {
        std::unique_ptr<CompoundIndex> index;
        Die(CompoundIndex::Open(path, &index));
        Die(index->Check());
    }
    std::printf("open + check:                       %8.3f s\n", Now() - t0);

    // Bulk build of the same entries.
    std::vector<std::vector<IndexEntry>> entries(2);
    // Reseeding repeats the append's name sequence, so the bulk build holds the same entries as
    // the appended file.
    rng.seed(42);
    for (uint32_t r = 1; r <= records; ++r) {
        entries[0].push_back({DiskKey(r), r});
        entries[1].push_back({FileKey(rng), r});
    }
    t0 = Now();
    c0 = Cpu();
    // The build uses the same path, so the printed size can be compared with the appended file's.
    Die(CompoundIndex::Build(path, kTags, std::move(entries)));
    double build = Now() - t0;
    std::printf("build %u records, two tags:       %8.3f s (cpu %.3f s), file %.1f MB\n", records,
                build, Cpu() - c0, double(std::filesystem::file_size(path)) / 1e6);

    // Open cost does not grow with the file: opens of both sizes interleaved, so that both
    // see the same machine.
    const std::string small = path + ".small.cdx";
    std::vector<std::vector<IndexEntry>> few(2);
    // The generator goes on past the repeated sequence, so these names differ from the large
    // file's first thousand, while the disk keys repeat.
    for (uint32_t r = 1; r <= 1000; ++r) {
        few[0].push_back({DiskKey(r), r});
        few[1].push_back({FileKey(rng), r});
    }
    Die(CompoundIndex::Build(small, kTags, std::move(few)));
    double open_big = 0;
    double open_small = 0;
    const int kOpens = 2000;
    for (int i = 0; i < kOpens; ++i) {
        for (int which = 0; which < 2; ++which) {
            t0 = Now();
            std::unique_ptr<CompoundIndex> index;
            Die(CompoundIndex::Open(which == 0 ? path : small, &index));
            // The reset sits inside the timed span, so closing is counted with opening.
            index.reset();
            (which == 0 ? open_big : open_small) += Now() - t0;
        }
    }
    open_big /= kOpens;
    open_small /= kOpens;
    std::printf("open+close at %u / at 1000:      %8.1f us / %.1f us (ratio %.2f)\n", records,
                open_big * 1e6, open_small * 1e6, open_big / open_small);

    // Seeks: one disk's records, a name prefix.
    t0 = Now();
    {
        std::unique_ptr<CompoundIndex> index;
        Die(CompoundIndex::Open(path, &index));
        auto it = index->NewIterator(0);
        size_t seen = 0;
        for (int q = 0; q < 1000; ++q) {
            // A random record number from 0 to records-1 picks an existing disk; a walk visits at
            // most 1000 entries, which is the size of a full disk key group.
            std::string disk = DiskKey(uint32_t(rng() % records));
            Die(it->Seek(disk));
            // The walk stops at the end, at the first key of another disk, or after 1000 steps.
            for (int k = 0; k < 1000 && it->Valid() && it->key() == disk; ++k) {
                ++seen;
                Die(it->Next());
            }
        }
        std::printf("1000 disk seeks + walks:            %8.3f s (%zu entries)\n", Now() - t0,
                    seen);
    }
    std::printf("peak RSS %.1f MB\n", double(PeakRssKb()) / 1024);
    std::filesystem::remove(path);
    std::filesystem::remove(small);
    return 0;
}
