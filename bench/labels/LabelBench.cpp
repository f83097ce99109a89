// Layout loading and label rendering, each beside a peer:
//   load    binary layouts through TLayoutLoader  vs  compiling the same layouts' readable form
//   render  a Zip label with 64 file names drawn by the report engine  vs  Qt's QTextDocument
//           drawing the same texts into the same image
// Run by hand: labels_bench [--labels N] [--dpi D]

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "labels/BuiltinLayouts.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutReader.h"
#include "labels/LayoutSource.h"
#include "labels/MemoryDataSet.h"
#include "labels/ReportOutput.h"
#include "labels/TLayoutLoader.h"

using namespace zenolt::labels;
using Clock = std::chrono::steady_clock;

// Measures elapsed wall time from start on the steady clock, so changes to the system clock during
// a run do not affect it.
static double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints totals in milliseconds and the cost of one item in microseconds; n divides both, and for
// the render row it is at least 1 because --labels is clamped.
static void Row(const char* name, int n, double ours, double peer, const char* peer_name) {
    std::printf("%-8s %6d   ours %9.3f ms (%8.1f us each)   %-14s %9.3f ms (%8.1f us each)\n", name,
                n, ours * 1e3, ours * 1e6 / n, peer_name, peer * 1e3, peer * 1e6 / n);
}

int main(int argc, char** argv) {
    int labels = 200;
    double dpi = 300;
    // Arguments are read in pairs, so a trailing flag without a value is ignored; --labels is
    // clamped to at least 1, while --dpi is taken as given.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--labels")) labels = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--dpi")) dpi = std::atof(argv[i + 1]);
    }
    // Created before any image, painter or text document is made, because Qt drawing and font
    // layout need an application object.
    QApplication app(argc, argv);
#ifndef NDEBUG
    std::printf("WARNING: built with assertions; figures are not representative\n");
#endif
    const auto& layouts = BuiltinLayouts();

    // Loading.
    std::vector<std::string> sources;
    // Each built-in layout is decoded once and dumped to its readable text, outside the timed
    // loops, so the peer compiles exactly the same layouts.
    for (const auto& l : layouts) {
        LayoutDocument doc;
        ReadLayout(l.bytes, &doc);
        sources.push_back(DumpLayoutSource(doc));
    }
    // With 200 labels and four layouts, this would be 800 loads for each side.
    const int loads = labels * int(layouts.size());
    auto t = Clock::now();
    for (int i = 0; i < labels; ++i) {
        for (const auto& l : layouts) {
            // Each load gets a fresh report and loader, so no load reuses state from the one
            // before it; the Report pointer must be set before LoadFromBlobField.
            TLabelReport report;
            TLayoutLoader loader;
            loader.Report = &report;
            loader.LoadFromBlobField(l.bytes);
        }
    }
    const double load_ours = Seconds(t);
    t = Clock::now();
    for (int i = 0; i < labels; ++i) {
        for (const auto& s : sources) {
            LayoutDocument doc;
            CompileLayoutSource(s, &doc);
        }
    }
    const double load_peer = Seconds(t);
    Row("load", loads, load_ours, load_peer, "JSON compile");

    // Rendering one Zip label (63.5 x 50.8 mm) per run.
    const BuiltinLayout* zip = nullptr;
    // If several layouts have "Zip" in their file name, the last one wins.
    for (const auto& l : layouts) {
        if (l.file_name.find("Zip") != std::string::npos) zip = &l;
    }
    if (!zip) return 1;
    MemoryDataSet disks("Disks"), files("Files");
    disks.AddRow({{"DISKNAME", "Backup 2026"},
                  {"BOXNAME", "Shelf A"},
                  {"DISKCOMMEN", "Weekly backup"},
                  {"UPDATEDATE", "2026-12-12"}});
    std::string names;
    for (int i = 0; i < 64; ++i) {
        const std::string n = "FILE" + std::to_string(i) + ".DAT";
        files.AddRow({{"FILENAME", n}});
        names += n + "<br>";
    }
    DataSetRegistry data;
    data.Add(&disks);
    data.Add(&files);
    TLabelReport report;
    TLayoutLoader loader;
    loader.Report = &report;
    loader.LoadFromBlobField(zip->bytes);
    // Width and length are in tenths of a millimetre here: 635 and 508 give the 63.5 x 50.8 mm
    // label.
    report.page.paper_size = kPaperCustom;  // one label a page
    report.page.width = 635;
    report.page.length = 508;
    report.page.left_margin = report.page.top_margin = 0;
    // This is used only to size the peer's image, converting tenths of a millimetre to pixels at
    // the chosen dpi.
    const DeviceMapping map = DeviceMapping::ForDpi(dpi, dpi);
    t = Clock::now();
    for (int i = 0; i < labels; ++i) {
        std::vector<QImage> pages;
        RenderReportToImages(report, data, dpi, &pages);
    }
    const double render_ours = Seconds(t);
    t = Clock::now();
    // The HTML is built once, after the timer starts, so its cost is counted a single time in the
    // peer figure.
    const QString html = QString("<b>Backup 2026</b><br>Box: Shelf A<br>Weekly backup<br>") +
                         QString::fromStdString(names) + "2026-12-12";
    for (int i = 0; i < labels; ++i) {
        // Each peer run allocates an image, clears it, lays the text out at the image width and
        // draws it, to match a rendered page.
        QImage image(map.W(635), map.H(508), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        QTextDocument doc;
        doc.setHtml(html);
        doc.setTextWidth(image.width());
        doc.drawContents(&p);
    }
    const double render_peer = Seconds(t);
    Row("render", labels, render_ours, render_peer, "QTextDocument");
    return 0;
}
