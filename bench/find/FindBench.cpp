// `zenolt find --count` against `plocate -b -c -i` on the same names, each as a whole process,
// warm cache, best of several runs.
//
//   find_bench [--disks N] [--keep DIR]
//
// The catalogue holds N disks (default 20) of the same tree: 20 top folders of 25 folders
// "sNNN", each with 108 files "sNNN_fileGGMMM.dat" (GG = file number % 10): 54,521 entries a
// disk. The same paths go to a text file ("/DISK/Top00/s012/s012_file07003.dat") and from it to
// a plocate database (plocate-build -p -l no). Cases: "s012" (about 2,000 hits), "file07"
// (about 100,000), ignoring case. Also timed: the program's start alone (--version), the first
// find after the table changed (the name index is rebuilt), and the index's size.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "find/CatalogueFinder.h"
#include "store/Catalogue.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kTops = 20, kFoldersPerTop = 25, kFilesPerFolder = 108;

// Runs argv as a child with stdout captured; returns wall seconds, output in *out.
double RunProcess(const std::vector<std::string>& args, std::string* out) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipefd[0]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::cerr << "cannot start " << args[0] << "\n";
        std::exit(1);
    }
    close(pipefd[1]);
    out->clear();
    char buf[4096];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out->append(buf, size_t(n));
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(pipefd[0]);
    posix_spawn_file_actions_destroy(&actions);
    // plocate exits 1 when it finds nothing.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > (args[0] == "plocate" ? 1 : 0)) {
        std::cerr << args[0] << " failed: " << *out << "\n";
        std::exit(1);
    }
    return seconds;
}

// Best of runs (after one warm-up run), and the output of the last.
double Best(const std::vector<std::string>& args, std::string* out, int runs = 15) {
    RunProcess(args, out);
    double best = 1e9;
    for (int i = 0; i < runs; ++i) best = std::min(best, RunProcess(args, out));
    return best;
}

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

void BuildCatalogue(const std::string& data, const std::string& paths_file, int disks) {
    fs::create_directories(data);
    zenolt::ThrowIfError(zenolt::Catalogue::CreateEmptyTables(data));
    zenolt::Catalogue catalogue(data);
    std::ofstream paths(paths_file);
    char name[64];
    for (int d = 0; d < disks; ++d) {
        snprintf(name, sizeof name, "Disk %02d", d + 1);
        const std::string title = name;
        zenolt::CatalogueWriter w = catalogue.Write();
        zenolt::DiskRow disk;
        disk.diskname = title;
        disk.disktype = 1;
        w.AddDisk(disk);
        zenolt::FileRecord r;
        r.diskname = title;
        int64_t position = 0;
        const auto add = [&](const std::string& folder, const std::string& file_name,
                             std::optional<int64_t> size, int attr, const std::string& path) {
            r.subdirectory = folder;
            r.filename = file_name;
            r.size = size;
            r.attr = attr;
            r.type = attr == 16 ? "Sub" : "dat";
            r.treeposition = ++position;
            r.datetime =
                size ? zenolt::DbfDate{2024, 1, 1 + int(position % 28)} : zenolt::DbfDate{};
            w.AddFile(r);
            paths << path << "\n";
        };
        add("\\", "\\", std::nullopt, 16, "/" + title);
        for (int t = 0; t < kTops; ++t) {
            snprintf(name, sizeof name, "Top%02d", t);
            const std::string top = name;
            add("\\", "\\" + top, std::nullopt, 16, "/" + title + "/" + top);
            for (int f = 0; f < kFoldersPerTop; ++f) {
                snprintf(name, sizeof name, "s%03d", t * kFoldersPerTop + f);
                const std::string folder = name;
                const std::string folder_path = "/" + title + "/" + top + "/" + folder;
                add("\\" + top + "\\", "\\" + folder, std::nullopt, 16, folder_path);
                std::string upper = "\\" + top + "\\" + folder + "\\";
                std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
                for (int k = 0; k < kFilesPerFolder; ++k) {
                    snprintf(name, sizeof name, "%s_file%02d%03d.dat", folder.c_str(), k % 10, k);
                    std::string stored = name;
                    stored[0] = 'S';  // as the scan capitalises
                    add(upper, stored, 1000 + k, 32, folder_path + "/" + name);
                }
            }
        }
        w.Close();
    }
}

uint64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

}  // namespace

int main(int argc, char** argv) {
    int disks = 20;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--disks") && i + 1 < argc)
            disks = std::atoi(argv[++i]);
        else if (!strcmp(argv[i], "--keep") && i + 1 < argc)
            dir = argv[++i];
        else {
            std::cerr << "usage: find_bench [--disks N] [--keep DIR]\n";
            return 2;
        }
    }
    const bool keep = !dir.empty();
    if (!keep) dir = fs::temp_directory_path() / ("find_bench." + std::to_string(getpid()));
    const std::string install = dir + "/install", data = install + "/data/";
    const std::string paths = dir + "/paths.txt", db = dir + "/plocate.db";
    if (system("command -v plocate-build >/dev/null") != 0) {
        std::cerr << "plocate is not installed (Debian package plocate)\n";
        return 1;
    }
#ifndef NDEBUG
    std::cout << "warning: built with assertions; figures are not representative\n";
#endif
    if (!fs::exists(data + "Files.dbf")) {
        std::cout << "building " << disks << " disks..." << std::flush;
        const auto start = Clock::now();
        BuildCatalogue(data, paths, disks);
        std::cout << " " << std::chrono::duration<double>(Clock::now() - start).count() << " s\n";
    }
    if (!fs::exists(db)) {
        const std::string cmd = "plocate-build -p -l no '" + paths + "' '" + db + "'";
        if (system(cmd.c_str()) != 0) return 1;
    }
    const std::string zenolt = ZENOLT_PROGRAM;
    std::string out;
    RunProcess({zenolt, "--install-dir", install, "find", "", "-c"}, &out);
    std::cout << "entries: " << Trim(out) << " (" << FileSize(paths) / 1000000.0
              << " MB of paths; Files.dbf " << FileSize(data + "Files.dbf") / 1000000 << " MB)\n";

    // The first find after the table changed rebuilds the index (touching the table makes it
    // look changed).
    {
        const std::string table = data + "Files.dbf";
        double build = 1e9;
        for (int i = 0; i < 3; ++i) {
            fs::last_write_time(table, fs::file_time_type::clock::now() - std::chrono::hours(1));
            build = std::min(
                build, RunProcess({zenolt, "--install-dir", install, "find", "s012", "-c"}, &out));
        }
        uint64_t index = 0;
        for (const auto& e : fs::directory_iterator(data)) {
            if (e.path().filename().string().starts_with("Files.names")) index += e.file_size();
        }
        std::cout << "name index: " << index / 1000000.0 << " MB on disk ("
                  << 100.0 * double(index) / double(FileSize(table))
                  << " % of Files.dbf), rebuilt in " << build * 1000
                  << " ms (whole find process)\n";
    }

    // The floor: a process that does nothing; and what loading Qt costs (the Qt program).
    const std::string gui = zenolt.substr(0, zenolt.rfind('/') + 1) + "zenolt-gui";
    const double start_zenolt = Best({zenolt, "--version"}, &out, 30);
    const double start_gui = Best({gui, "--version"}, &out, 30);
    const double start_true = Best({"/bin/true"}, &out, 30);
    std::cout << "start: zenolt --version " << start_zenolt * 1000 << " ms, zenolt-gui --version "
              << start_gui * 1000 << " ms, /bin/true " << start_true * 1000 << " ms\n";
    printf("%-28s %10s %10s %8s %8s %7s\n", "case", "zenolt ms", "plocate ms", "zenolt", "plocate",
           "ratio");
    for (const char* text : {"s012", "file07", "FILE07", "nothing-here"}) {
        std::string zout, pout;
        const double z = Best({zenolt, "--install-dir", install, "find", text, "-c"}, &zout);
        const double p = Best({"plocate", "-d", db, "-b", "-c", "-i", text}, &pout);
        printf("%-28s %10.2f %10.2f %8s %8s %7.2f\n", (std::string("find -c ") + text).c_str(),
               z * 1000, p * 1000, Trim(zout).c_str(), Trim(pout).c_str(), z / p);
    }

    // In the process, as the catalogue window calls it: a count, and the time to the first
    // result of a find (the window shows results as they come).
    zenolt::Catalogue catalogue(data);
    zenolt::find::CatalogueFinder finder(catalogue);
    printf("%-28s %10s %10s\n", "in process", "ms", "count");
    for (const char* text : {"s012", "file07"}) {
        zenolt::find::FindQuery q;
        q.text = text;
        uint64_t count = 0;
        double best = 1e9;
        for (int i = 0; i < 15; ++i) {
            const auto start = Clock::now();
            zenolt::ThrowIfError(finder.Count(q, &count));
            best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
        }
        printf("%-28s %10.2f %10llu\n", (std::string("Count ") + text).c_str(), best * 1000,
               static_cast<unsigned long long>(count));
        double first = 1e9, all = 1e9;
        for (int i = 0; i < 5; ++i) {
            const auto start = Clock::now();
            zenolt::ThrowIfError(finder.Find(q, [&](const zenolt::find::FoundEntry&) {
                first =
                    std::min(first, std::chrono::duration<double>(Clock::now() - start).count());
                return false;
            }));
            const auto whole = Clock::now();
            zenolt::ThrowIfError(
                finder.Find(q, [](const zenolt::find::FoundEntry&) { return true; }));
            all = std::min(all, std::chrono::duration<double>(Clock::now() - whole).count());
        }
        printf("%-28s %10.2f\n%-28s %10.2f\n", (std::string("Find first result ") + text).c_str(),
               first * 1000, (std::string("Find every result ") + text).c_str(), all * 1000);
    }
    if (!keep) fs::remove_all(dir);
    return 0;
}
