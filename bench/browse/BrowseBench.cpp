// The catalogue window's two figures, each beside a peer measured in the same run:
//   open    selecting a disk of 55,000 entries until its root shows (read, models, paint),
//           against the store's bare walk of the same records (the floor any window pays);
//           "contents" is the read into folders and entries alone;
//   first   a keystroke in the find bar until the first results are painted, over the whole
//           catalogue (20 disks of the same 55,000-entry tree: 1,100,000 entries), against
//           plocate finding its first hit of the same text in the same names (a whole process,
//           `plocate -b -i -l 1`), when plocate is installed.
// Targets: 50 ms each. The catalogue is built once in the work directory and kept.
//
// usage: browse_bench [--disks N] [--work DIR]

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTreeView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/BenchTiming.h"
#include "browse/CatalogueWindow.h"
#include "browse/DiskContents.h"
#include "browse/DiskModels.h"
#include "browse/DiskTreeModel.h"
#include "browse/FindResults.h"
#include "store/Catalogue.h"

namespace {

using namespace zenolt;
namespace fs = std::filesystem;

constexpr int kFolders = 100;        // top-level folders s000..s099
constexpr int kSubfolders = 10;      // each with d0..d9
constexpr int kFilesPerFolder = 54;  // files in each subfolder

std::string Title(int disk) {
    char t[32];
    std::snprintf(t, sizeof t, "Disk %02d", disk);
    return t;
}

// One disk of the tree: 100 folders x (1 + 10 subfolders x (1 + 54 files)) = 55,100 records.
uint32_t AddDisk(CatalogueWriter& w, int disk, std::ofstream& paths) {
    const std::string title = Title(disk);
    DiskRow d;
    d.diskname = title;
    d.boxname = disk % 2 ? "Odd" : "Even";
    d.disktype = 1;
    d.entrydate = {2024, 1, 1};
    w.AddDisk(d);
    FileRecord r;
    r.diskname = title;
    r.boxname = d.boxname;
    int64_t position = 0;
    const auto add = [&](const std::string& path) {
        r.treeposition = ++position;
        w.AddFile(r);
        paths << "/" << title << path << "\n";
    };
    r.filename = "\\";
    r.type = "Sub";
    r.attr = 16;
    r.size.reset();
    r.subdirectory = "\\";
    r.indentlevel = 1;
    add("/");
    char name[64];
    for (int f = 0; f < kFolders; ++f) {
        std::snprintf(name, sizeof name, "s%03d", f);
        const std::string folder = name;
        r.filename = "\\" + std::string(1, char(std::toupper(folder[0]))) + folder.substr(1);
        r.type = "Sub";
        r.attr = 16;
        r.size.reset();
        r.subdirectory = "\\";
        r.indentlevel = 2;
        add("/" + folder);
        for (int s = 0; s < kSubfolders; ++s) {
            const std::string sub = "d" + std::to_string(s);
            r.filename = "\\D" + std::to_string(s);
            r.type = "Sub";
            r.attr = 16;
            r.size.reset();
            r.subdirectory = "\\S" + folder.substr(1) + "\\";
            r.indentlevel = 3;
            add("/" + folder + "/" + sub);
            for (int i = 0; i < kFilesPerFolder; ++i) {
                std::snprintf(name, sizeof name, "file%02d%03d.txt", s, i + f * 7 % 50);
                r.filename = std::string(name);
                r.filename[0] = 'F';
                r.type = "txt";
                r.attr = 32;
                r.size = 1000 + i;
                r.datetime = {2023, 1 + i % 12, 1 + i % 28};
                r.subdirectory = "\\S" + folder.substr(1) + "\\D" + std::to_string(s) + "\\";
                r.indentlevel = 3;
                add("/" + folder + "/" + sub + "/" + name);
            }
        }
    }
    return uint32_t(position);
}

// Runs the event loop until done() or the time runs out; the milliseconds it took.
double WaitFor(const std::function<bool()>& done, QElapsedTimer& timer, int limit_ms = 60000) {
    while (!done() && timer.elapsed() < limit_ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int disks = 20;
    std::string work = (fs::temp_directory_path() / "zenolt-browse-bench").string();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--disks" && i + 1 < argc) {
            disks = std::atoi(argv[++i]);
        } else if (a == "--work" && i + 1 < argc) {
            work = argv[++i];
        } else {
            std::fprintf(stderr, "usage: browse_bench [--disks N] [--work DIR]\n");
            return 2;
        }
    }
#ifndef NDEBUG
    std::printf("warning: built with assertions; figures are slower than a release build\n");
#endif
    QApplication app(argc, argv);
    const std::string data = work + "/data-" + std::to_string(disks) + "/";
    const std::string paths_file = work + "/paths-" + std::to_string(disks) + ".txt";
    const std::string plocate_db = work + "/plocate-" + std::to_string(disks) + ".db";
    if (!fs::exists(data + "Files.dbf")) {
        fs::remove_all(data);
        fs::create_directories(data);
        ThrowIfError(Catalogue::CreateEmptyTables(data));
        Catalogue catalogue(data);
        CatalogueWriter w = catalogue.Write();
        std::ofstream paths(paths_file);
        uint64_t total = 0;
        const double s = bench::Seconds([&] {
            for (int d = 0; d < disks; ++d) total += AddDisk(w, d, paths);
            w.Close();
        });
        std::printf("built %d disks, %llu entries in %.1f s\n", disks, (unsigned long long)total,
                    s);
        if (bench::Have("plocate-build")) {
            bench::Run("plocate-build -p -l no '" + paths_file + "' '" + plocate_db + "'");
        }
    }
    Catalogue catalogue(data);

    // ---- open: a disk of 55,100 records, its root shown
    browse::CatalogueWindowServices services;
    services.catalogue = &catalogue;
    browse::CatalogueWindow window(services);
    window.show();
    // Measured once the window has settled: the disks' entry counts are read on a thread of
    // their own, which would share the two cores with what is measured.
    QElapsedTimer settle;
    settle.start();
    WaitFor([&] { return window.Disks()->CountsKnown(); }, settle);
    std::printf("entry counts of %d disks read in the background in %.0f ms\n", disks,
                double(settle.elapsed()));
    const std::string disk = Title(disks / 2);
    double open_ms = 1e9;
    for (int round = 0; round < 3; ++round) {
        window.OpenDisk(Title(0));  // another disk first: the one measured is read anew
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        window.OpenDisk(disk);
        window.FolderView()->repaint();
        window.EntryView()->repaint();
        open_ms = std::min(open_ms, double(timer.nsecsElapsed()) / 1e6);
    }
    const double walk_ms = 1000 * bench::Best([&] {
                               CatalogueReader r = catalogue.Read();
                               FileRecord rec;
                               for (TableCursor f = r.DiskFiles(disk); !f.Eof(); f.Next())
                                   f.ReadFile(&rec);
                               r.Close();
                           });
    const double contents_ms = 1000 * bench::Best([&] {
                                   CatalogueReader r = catalogue.Read();
                                   browse::DiskContents c = browse::DiskContents::Read(r, disk);
                                   r.Close();
                               });
    std::printf(
        "open    %-28s %8.1f ms  (target 50 ms)  contents %6.1f ms  store walk %6.1f ms  "
        "ratio %.2f\n",
        (disk + ", " + std::to_string(window.OpenContents()->RecordCount()) + " entries").c_str(),
        open_ms, contents_ms, walk_ms, open_ms / walk_ms);

    // ---- first: a keystroke until the first results are painted
    const char* const texts[] = {"file07", "s012", "d9", "nothing-like-this"};
    for (const char* text : texts) {
        double first_ms = 1e9, all_ms = 1e9;
        int found = 0;
        for (int round = 0; round < 3; ++round) {
            window.FindEdit()->clear();
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            window.FindEdit()->setText(QString::fromLatin1(text));
            const double first = WaitFor(
                [&] { return window.Results()->rowCount() > 0 || !window.Searching(); }, timer);
            window.ResultView()->repaint();
            first_ms = std::min(first_ms, double(timer.nsecsElapsed()) / 1e6);
            (void)first;
            all_ms = std::min(all_ms, WaitFor([&] { return !window.Searching(); }, timer));
            found = window.Results()->rowCount();
        }
        double peer_ms = -1;
        if (fs::exists(plocate_db)) {
            peer_ms = 1000 * bench::Best([&] {
                          bench::Run(std::string("plocate -d '") + plocate_db + "' -b -i -l 1 '" +
                                     text + "' >/dev/null");
                      });
        }
        std::printf("first   %-28s %8.1f ms  (target 50 ms)  all %7d in %7.1f ms", text, first_ms,
                    found, all_ms);
        if (peer_ms >= 0) {
            std::printf("  plocate first hit %6.1f ms  ratio %.2f", peer_ms, first_ms / peer_ms);
        }
        std::printf("\n");
    }
    return 0;
}
