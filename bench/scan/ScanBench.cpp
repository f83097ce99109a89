// Walk and catalogue speed against find(1) on the same generated tree, warm cache, one run.
//
//   scan_bench [--files N] [--dirs N] [--keep DIR]
//
// Builds a tree of N files (default 200,000) in N directories (default 20,000), then times, best
// of three each: `find TREE -printf '%s %T@\n' >/dev/null`, the walker alone, and the whole
// `zenolt catalog` of the tree as a new disk into an existing catalogue (in a child process, so
// its peak memory is its own).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "app/CommandLine.h"
#include "catalog/FileIterator.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// User + system CPU seconds of a usage record.
double CpuSeconds(const struct rusage& u) {
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double CpuNow(int who) {
    struct rusage u {};
    getrusage(who, &u);
    return CpuSeconds(u);
}

// Wall and CPU time of one measured run. On a shared machine the CPU figures are the steadier.
struct Timing {
    double wall = 1e9;
    double cpu = 1e9;
    void Keep(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

// 20 top directories, the rest spread below them; files spread evenly over all directories.
void MakeTree(const std::string& root, int files, int dirs) {
    std::filesystem::create_directories(root);
    const int top = std::max(1, std::min(20, dirs));
    std::vector<std::string> all;
    for (int i = 0; i < top; ++i) all.push_back(root + "/Top" + std::to_string(i));
    for (int i = top; i < dirs; ++i) {
        all.push_back(all[size_t(i % top)] + "/dir" + std::to_string(i));
    }
    for (const std::string& d : all) mkdir(d.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const std::string path =
            all[size_t(i % dirs)] + "/File" + std::to_string(i) + (i % 7 == 0 ? ".TXT" : ".dat");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (i % 3 == 0 && write(fd, "data", 4) != 4) std::perror("write");
            close(fd);
        }
    }
}

double TimeFind(const std::string& root, double* cpu) {
    const std::string command = "find '" + root + "' -printf '%s %T@\\n' >/dev/null";
    const double cpu_before = CpuNow(RUSAGE_CHILDREN);
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::cerr << "find failed\n";
    const double wall = Seconds(Clock::now() - start);
    *cpu = CpuNow(RUSAGE_CHILDREN) - cpu_before;
    return wall;
}

double TimeWalk(const std::string& root, uint64_t* entries, double* cpu) {
    zenolt::TFileIterator walker;
    uint64_t count = 0;
    walker.OnProcessDir = [&](const std::string&) { ++count; };
    walker.OnFoundFile = [&](const std::string&, const zenolt::DirEntry&) { ++count; };
    const double cpu_before = CpuNow(RUSAGE_SELF);
    const auto start = Clock::now();
    walker.Run("*.*", root);
    const double t = Seconds(Clock::now() - start);
    *cpu = CpuNow(RUSAGE_SELF) - cpu_before;
    *entries = count;
    return t;
}

// Fills a new install directory (settings, catalogue tables, icons, layouts) as a first start does.
void PrepareInstall(const std::string& install) {
    std::ostringstream out, err;
    if (zenolt::RunCommandLine({"--install-dir", install, "boxes"}, out, err,
                               zenolt::CommandEnvironment{}) != 0) {
        std::cerr << "preparing " << install << " failed: " << err.str();
        std::exit(1);
    }
}

// Runs the catalogue command in a child; returns its time and peak resident memory in KiB.
double TimeCatalog(const std::string& root, const std::string& install, long* peak_kib,
                   double* cpu) {
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        std::ostringstream out, err;
        const int code =
            zenolt::RunCommandLine({"--install-dir", install, "catalog", root, "--title", "Bench",
                                    "--files", "all", "--no-write-title", "--yes"},
                                   out, err, zenolt::CommandEnvironment{});
        if (code != 0) std::cerr << err.str();
        _exit(code);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    const double t = Seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::cerr << "catalog failed\n";
    *peak_kib = usage.ru_maxrss;
    *cpu = CpuSeconds(usage);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    int files = 200000, dirs = 20000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--files")
            files = std::atoi(argv[i + 1]);
        else if (arg == "--dirs")
            dirs = std::atoi(argv[i + 1]);
        else if (arg == "--keep")
            keep = argv[i + 1];
    }
    if (files < 1 || dirs < 1) {
        std::cerr << "usage: scan_bench [--files N] [--dirs N] [--keep DIR]\n";
        return 2;
    }
#ifndef NDEBUG
    std::cout << "WARNING: built with assertions; figures are not representative\n";
#endif
    char templ[] = "/tmp/zenolt-bench-XXXXXX";
    const std::string work = keep.empty() ? std::string(mkdtemp(templ)) : keep;
    const std::string tree = work + "/tree";
    if (!std::filesystem::exists(tree)) {
        std::cout << "generating " << files << " files in " << dirs << " directories...\n";
        MakeTree(tree, files, dirs);
    }
    double cpu = 0;
    TimeFind(tree, &cpu);  // warm the cache
    uint64_t entries = 0;
    TimeWalk(tree, &entries, &cpu);

    Timing find, walk, catalog;
    long peak = 0;
    for (int round = 0; round < 3; ++round) {
        double w = TimeFind(tree, &cpu);
        find.Keep(w, cpu);
        w = TimeWalk(tree, &entries, &cpu);
        walk.Keep(w, cpu);
        // Each round catalogues the tree as a new disk into a catalogue that exists already:
        // neither the first start's filling of the install directory nor the deletion of the
        // previous round's disk is timed.
        const std::string install = work + "/install";
        std::filesystem::remove_all(install);
        PrepareInstall(install);
        long kib = 0;
        w = TimeCatalog(tree, install, &kib, &cpu);
        catalog.Keep(w, cpu);
        peak = std::max(peak, kib);
    }
    // Again under the same title, best of 3 like the others: each time the stored disk is
    // deleted (with the packing of its records) before the walk.
    Timing replace;
    long replace_kib = 0;
    for (int round = 0; round < 3; ++round) {
        long kib = 0;
        const double w = TimeCatalog(tree, work + "/install", &kib, &cpu);
        replace.Keep(w, cpu);
        replace_kib = std::max(replace_kib, kib);
    }
    std::printf("entries            %llu\n", static_cast<unsigned long long>(entries));
    std::printf("                   wall (best of 3)          cpu (best of 3)\n");
    std::printf("find -printf       %7.3f s                 %7.3f s\n", find.wall, find.cpu);
    std::printf(
        "walk               %7.3f s  ratio %5.2f     %7.3f s  ratio %5.2f   (target <= 1.2)"
        "  %.0f entries/s\n",
        walk.wall, walk.wall / find.wall, walk.cpu, walk.cpu / find.cpu,
        double(entries) / walk.wall);
    std::printf(
        "zenolt catalog     %7.3f s  ratio %5.2f     %7.3f s  ratio %5.2f   (target <= 2.0)"
        "  %.0f entries/s\n",
        catalog.wall, catalog.wall / find.wall, catalog.cpu, catalog.cpu / find.cpu,
        double(entries) / catalog.wall);
    std::printf(
        "catalog, replacing %7.3f s  ratio %5.2f     %7.3f s  ratio %5.2f   (the same title"
        " again: its disk deleted first)\n",
        replace.wall, replace.wall / find.wall, replace.cpu, replace.cpu / find.cpu);
    std::printf("catalog peak RSS   %7.1f MB (target < 64)\n",
                double(std::max(peak, replace_kib)) / 1024.0);
    if (keep.empty()) std::filesystem::remove_all(work);
    return 0;
}
