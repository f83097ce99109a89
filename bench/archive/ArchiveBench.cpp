// Times the archive readers against the archivers' own listers, in the same run on the same
// files:
//   - one large archive per format the archivers can make (ZIP, ARJ, LZH level 0) holding
//     --entries empty files (default 100,000), ours vs "unzip -l", "arj l", "lhasa l" (the
//     LZH archive is made by jlha, which writes level-0 headers);
//   - --archives small archives of every kind (default 1,000, copies of the test fixtures), ours
//     vs "lsar" (all kinds) and "bsdtar -tf" (the ZIP and LZH ones it reads), one peer process
//     per archive as a scan would need;
//   - --archives archives of the later kinds (tar plain and compressed, 7z, RAR, CAB, ISO,
//     cpio, LZH levels 1 and 2; copies of their fixtures), ours vs "bsdtar -tf", and what
//     listing a compressed tar costs per MB (it must be decompressed whole).
// Usage: archive_bench [--entries N] [--archives M] [--work DIR]
// The peers' times include starting a process per archive; ours run in one process, and once
// more as our listing tool started per archive, process for process.

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "catalog/archive/ArchiveReader.h"

namespace {

namespace fs = std::filesystem;

using zenolt::bench::Best;
using zenolt::bench::Have;
using zenolt::bench::Run;
using zenolt::bench::Seconds;

std::string Quote(const std::string& s) { return "'" + s + "'"; }

size_t ListOurs(const std::vector<std::string>& paths) {
    size_t entries = 0;
    for (const std::string& p : paths) {
        entries += zenolt::ReadArchive(p, zenolt::ArchiveKindForName(p), nullptr).size();
    }
    return entries;
}

// Kinds by name and content, as the disk scan finds them.
size_t ListAny(const std::vector<std::string>& paths) {
    size_t entries = 0;
    for (const std::string& p : paths) entries += zenolt::ReadAnyArchive(p, nullptr).size();
    return entries;
}

void Report(const char* what, size_t entries, double ours, const char* peer, double theirs) {
    std::printf("%-34s %9zu entries  ours %9.4f s  %-12s %9.4f s  ratio %7.1fx\n", what, entries,
                ours, peer, theirs, theirs / ours);
}

}  // namespace

int main(int argc, char** argv) {
#ifndef NDEBUG
    std::printf("WARNING: built with assertions; build RelWithDebInfo or Release for figures\n");
#endif
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    size_t entries = 100000, archives = 1000;
    std::string work;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--entries") == 0) entries = std::stoul(argv[i + 1]);
        if (std::strcmp(argv[i], "--archives") == 0) archives = std::stoul(argv[i + 1]);
        if (std::strcmp(argv[i], "--work") == 0) work = argv[i + 1];
    }
    bool own_work = false;
    if (work.empty()) {
        std::string pattern = (fs::temp_directory_path() / "zenolt-archive-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return 1;
        work = pattern;
        own_work = true;
    }
    ::setenv("TZ", "UTC", 1);
    const std::string w = Quote(work);

    // Large archives of empty files.
    std::printf("making %zu files and the large archives in %s ...\n", entries, work.c_str());
    fs::create_directories(work + "/d");
    if (!Run("cd " + w + "/d && seq -w 1 " + std::to_string(entries) +
             " | sed 's/^/F/' | xargs touch")) {
        return 1;
    }
    struct Big {
        const char* file;
        const char* make;
        const char* peer;
        const char* list;
    } bigs[] = {
        {"big.zip", "zip -q -0 -r -X big.zip d", "unzip -l", "unzip -l big.zip"},
        {"big.arj", "arj a big.arj d -r -y", "arj l", "arj l big.arj"},
        {"big.lzh", "jlha c0q big.lzh d", "lhasa l", "lhasa l big.lzh"},
    };
    for (const Big& b : bigs) {
        const std::string program = std::string(b.peer).substr(0, std::string(b.peer).find(' '));
        if (!Have(program.c_str())) {
            std::printf("%-34s skipped: %s not installed\n", b.file, b.peer);
            continue;
        }
        if (!Run("cd " + w + " && " + b.make + " >/dev/null")) continue;
        const std::string path = work + "/" + b.file;
        size_t n = 0;
        const double ours = Best([&] { n = ListOurs({path}); });
        const double theirs = Best([&] { Run("cd " + w + " && " + b.list + " >/dev/null 2>&1"); });
        Report(b.file, n, ours, b.peer, theirs);
    }

    // Many small archives of every kind.
    const std::string fixtures = work + "/fixtures";
    if (!Run("sh " + Quote(ZENOLT_ARCHIVE_FIXTURE_SCRIPT) + " " + Quote(fixtures))) return 1;
    std::vector<std::string> kinds;
    for (const auto& item : fs::directory_iterator(fixtures)) {
        const std::string name = item.path().filename().string();
        if (zenolt::ArchiveKindForName(name) != zenolt::kArchiveNone) kinds.push_back(name);
    }
    std::sort(kinds.begin(), kinds.end());
    fs::create_directories(work + "/many");
    std::vector<std::string> all, zip_lzh;
    for (size_t i = 0; i < archives; ++i) {
        const std::string& name = kinds[i % kinds.size()];
        const std::string path = work + "/many/" + std::to_string(i) + "-" + name;
        fs::copy_file(fixtures + "/" + name, path, fs::copy_options::overwrite_existing);
        all.push_back(path);
        const int kind = zenolt::ArchiveKindForName(name);
        if (kind == zenolt::kArchiveZip || kind == zenolt::kArchiveLzh) zip_lzh.push_back(path);
    }
    auto peer_each = [&](const char* command, const std::vector<std::string>& paths) {
        return Seconds([&] {
            for (const std::string& p : paths) {
                Run(std::string(command) + " " + Quote(p) + " >/dev/null 2>&1");
            }
        });
    };
    size_t n = 0;
    const double ours_all = Best([&] { n = ListOurs(all); });
#ifdef ZENOLT_ARCHIVE_LIST_TOOL
    // Process for process: our listing tool started once per archive, as the peers are.
    Report("mixed archives, all kinds", n, ours_all, "archive_list",
           peer_each(Quote(ZENOLT_ARCHIVE_LIST_TOOL).c_str(), all));
#endif
    if (Have("lsar")) {
        Report("mixed archives, all kinds", n, ours_all, "lsar", peer_each("lsar", all));
    } else {
        std::printf("mixed archives: ours %.4f s for %zu entries; lsar not installed\n", ours_all,
                    n);
    }
    if (Have("bsdtar")) {
        const double ours = Best([&] { n = ListOurs(zip_lzh); });
        Report("mixed archives, ZIP and LZH", n, ours, "bsdtar -tf",
               peer_each("bsdtar -tf", zip_lzh));
    }

    // The later kinds (tar plain and compressed, 7z, RAR, CAB, ISO, cpio, LZH 1 and 2) through
    // libarchive, --archives of them, against bsdtar -tf per archive.
    std::vector<std::string> modern_kinds;
    for (const auto& item : fs::directory_iterator(fixtures + "/modern")) {
        const std::string name = item.path().filename().string();
        if (name.find("locked-headers") == std::string::npos) modern_kinds.push_back(name);
    }
    std::sort(modern_kinds.begin(), modern_kinds.end());
    fs::create_directories(work + "/modern");
    std::vector<std::string> modern;
    for (size_t i = 0; i < archives; ++i) {
        const std::string& name = modern_kinds[i % modern_kinds.size()];
        const std::string path = work + "/modern/" + std::to_string(i) + "-" + name;
        fs::copy_file(fixtures + "/modern/" + name, path, fs::copy_options::overwrite_existing);
        modern.push_back(path);
    }
    const double ours_modern = Best([&] { n = ListAny(modern); });
#ifdef ZENOLT_ARCHIVE_LIST_TOOL
    Report("later kinds", n, ours_modern, "archive_list",
           peer_each(Quote(ZENOLT_ARCHIVE_LIST_TOOL).c_str(), modern));
#endif
    if (Have("bsdtar")) {
        Report("later kinds", n, ours_modern, "bsdtar -tf", peer_each("bsdtar -tf", modern));
        // What a compressed tar costs: it is decompressed whole to reach its headers.
        if (Run("cd " + w +
                " && seq 1 8000000 > payload && tar -cf - payload d"
                " | gzip -1 > big.tar.gz")) {
            const std::string big = work + "/big.tar.gz";
            zenolt::ModernArchiveLimits limits;
            limits.compressed_limit = uint64_t(1) << 40;
            const double ours =
                Best([&] { n = zenolt::ReadAnyArchive(big, nullptr, limits).size(); });
            Report("big.tar.gz (61 MB text + empties)", n, ours, "bsdtar -tf",
                   Best([&] { Run("bsdtar -tf " + Quote(big) + " >/dev/null"); }));
            std::printf(
                "  listing a compressed tar costs %.1f ms per MB of the file (%.1f MB), "
                "%.1f ms per MB of its tar\n",
                ours * 1000.0 / (double(fs::file_size(big)) / 1e6),
                double(fs::file_size(big)) / 1e6,
                ours * 1000.0 / (double(fs::file_size(work + "/payload")) / 1e6));
        }
    }
    if (own_work) fs::remove_all(work);
    return 0;
}
