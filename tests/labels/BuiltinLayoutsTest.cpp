// Every built-in layout loads cleanly and draws a readable label inside its place on the sheet.
// With ZENOLT_LABEL_SAMPLES set to a directory, the rendered sheets are also written there.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <cstdlib>

#include "labels/BuiltinLayouts.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutReader.h"
#include "labels/MemoryDataSet.h"
#include "labels/ReportOutput.h"
#include "labels/TLayoutLoader.h"
#include "platform/Text.h"
#include "tests/catalog/TempTree.h"
#include "tests/labels/TestApplication.h"

namespace zenolt::labels {
namespace {

// Paints a 32 x 32 picture of rectangles on white and returns it encoded as BMP bytes, the value
// of the DISKGRAPHI field.
std::string SampleIcon() {
    QImage icon(32, 32, QImage::Format_RGB32);
    icon.fill(Qt::white);
    QPainter p(&icon);
    p.setBrush(QColor(40, 80, 160));
    p.setPen(Qt::black);
    p.drawRect(3, 3, 25, 25);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(9, 3, 13, 9);
    p.setBrush(Qt::white);
    p.drawRect(7, 17, 17, 11);
    p.end();
    QByteArray bytes;
    // QBuffer writes into bytes, so after save the array holds the whole BMP file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "BMP");
    return bytes.toStdString();
}

// One disk row and 64 file rows. The registry stores the addresses of the two members, so it is
// only valid as long as this object lives.
struct SampleData {
    SampleData() : disks("Disks"), files("Files") {
        disks.AddRow({{"DISKNAME", "Photos 2026"},
                      {"BOXNAME", "Shelf A"},
                      {"DISKCOMMEN", "Summer holiday, scanned slides"},
                      {"UPDATEDATE", "2026-08-14"},
                      {"DISKTYPE", "2"},
                      {"DISKGRAPHI", SampleIcon()}});
        const char* names[] = {"\\DCIM",        "IMG_0001.JPG",  "IMG_0002.JPG", "IMG_0003.JPG",
                               "IMG_0004.JPG",  "Holiday.mov",   "\\Slides",     "Slide-001.tif",
                               "Slide-002.tif", "Slide-003.tif", "Notes.txt",    "Index.html",
                               "Map.pdf",       "Route.gpx",     "Budget.xls",   "Readme.txt"};
        // Four rounds of the 16 names give 64 rows. Rounds 1 to 3 append the round number, so
        // "Readme.txt" becomes "Readme.txt2" in round 2. The second argument is true only for
        // "Notes.txt1".
        for (int round = 0; round < 4; ++round) {
            for (const char* n : names) {
                files.AddRow({{"FILENAME", round ? std::string(n) + std::to_string(round) : n}},
                             round == 1 && n[0] == 'N');
            }
        }
        registry.Add(&disks);
        registry.Add(&files);
    }
    MemoryDataSet disks, files;
    DataSetRegistry registry;
};

// Each paper's set puts a floppy, an optical disc and a Zip layout of that paper at the default
// indexes of the settings (0, 7, 9), and every layout of the set prints on that paper.
TEST(BuiltinLayouts, EachPapersSetHasTheDefaultsOfItsPaper) {
    for (const PaperSize paper : {PaperSize::kA4, PaperSize::kLetter}) {
        SCOPED_TRACE(std::string(PaperSizeName(paper)));
        const std::vector<BuiltinLayout> layouts = BuiltinLayoutsFor(paper);
        ASSERT_EQ(layouts.size(), 10u);
        std::vector<std::string> names;
        // Names are compared in lower case, so the sort check and the fixed indexes ignore letter
        // case.
        for (const auto& l : layouts) names.push_back(AsciiLower(l.file_name));
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        EXPECT_EQ(names[0], "diskette 3.5in.qr2");
        EXPECT_EQ(names[7], "optical disc.qr2");
        EXPECT_EQ(names[9], "zip disk.qr2");
        for (const auto& l : layouts) {
            SCOPED_TRACE(l.file_name);
            TLabelReport report;
            TLayoutLoader loader;
            loader.Report = &report;
            ASSERT_TRUE(loader.LoadFromBlobField(l.bytes));
            // The two sets store different paper codes, 9 in the A4 layouts and 1 in the Letter
            // ones.
            EXPECT_EQ(report.page.paper_size, paper == PaperSize::kA4 ? 9 : 1);
        }
    }
    // The installed set is one of the two.
    EXPECT_EQ(BuiltinLayouts().size(), 10u);
}

TEST(BuiltinLayouts, EachRendersInsideItsLabel) {
    // Rendering draws text and images with Qt, so the application object must exist first.
    EnsureApp();
    const char* samples = std::getenv("ZENOLT_LABEL_SAMPLES");
    bool rotated = false, big_sheet = false;
    for (const BuiltinLayout& layout : AllBuiltinLayouts()) {
        SCOPED_TRACE(std::string(PaperSizeName(layout.paper)) + " " + layout.file_name);
        TLabelReport report;
        TLayoutLoader loader;
        LabelSheetGeometry geometry;
        loader.Report = &report;
        // The hook hands the layout stream to LayoutLoader1LoadReport, which fills geometry; the
        // lambda keeps a reference, so geometry must outlive the load.
        loader.OnLoadReport = [&geometry](std::istream& s) {
            LayoutLoader1LoadReport(s, &geometry);
        };
        ASSERT_TRUE(loader.LoadFromBlobField(layout.bytes));
        EXPECT_TRUE(loader.LastMessage().empty());
        ASSERT_NE(report.FindBand("BAND1"), nullptr);
        // Accumulated over all layouts and checked after the loop: at least one must be a 2 x 5 or
        // a 3 x 4 sheet.
        big_sheet = big_sheet || (geometry.Columns == 2 && geometry.Rows == 5) ||
                    (geometry.Columns == 3 && geometry.Rows == 4);
        bool has_icon = false, has_title = false;
        for (const auto& e : report.elements) {
            // Counts only rotated labels with a nonzero escapement, so a rotate element left at 0
            // does not satisfy the final check.
            rotated = rotated || (e->layout.kind == kTagDBRotateLabel && e->layout.escapement);
            has_icon = has_icon || e->layout.data_field == "DISKGRAPHI";
            has_title = has_title || e->layout.data_field == "DISKNAME";
        }
        EXPECT_TRUE(has_title);
        // Place the label on the second sheet position when there is one.
        const int position = geometry.Columns * geometry.Rows >= 2 ? 2 : 1;
        // The band handler is attached only when a second place exists; a single-label sheet
        // renders at its one place.
        if (geometry.Columns * geometry.Rows >= 2) {
            ASSERT_TRUE(AttachBand1Handler(
                report, geometry, ButtonForLabel(position, geometry.Columns, geometry.Rows)));
        }
        SampleData data;
        std::vector<QImage> pages;
        const double dpi = 150;
        ASSERT_TRUE(RenderReportToImages(report, data.registry, dpi, &pages).ok());
        ASSERT_EQ(pages.size(), 1u);
        // The ink stays inside the label's place on the sheet.
        const TReportBand& band = *report.FindBand("BAND1");
        const LabelPosition p =
            Band1Position(geometry.Columns * geometry.Rows, geometry.Columns,
                          ButtonForLabel(position, geometry.Columns, geometry.Rows),
                          report.page.left_margin, report.page.top_margin, geometry);
        // Layout units are 1/254 inch, so f turns them into pixels: at 150 dpi f is about 0.59,
        // and a 635-unit band becomes 375 pixels wide.
        const double f = dpi / 254;
        // The label's place, widened by a pixel on each side and rounded up, so truncation and a
        // border drawn on the edge still count as inside.
        const QRect place(QPoint(int(p.current_x * f) - 1, int(p.current_y * f) - 1),
                          QSize(int(band.width * f) + 3, int(band.height * f) + 3));
        QRect ink;
        for (int y = 0; y < pages[0].height(); ++y) {
            for (int x = 0; x < pages[0].width(); ++x) {
                // Every pixel darker than grey 250 joins the ink box; the union of 1 x 1
                // rectangles is their bounding box.
                if (qGray(pages[0].pixel(x, y)) < 250) ink |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_FALSE(ink.isEmpty());
        EXPECT_TRUE(place.contains(ink))
            << "ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        // When samples are wanted, the whole page is written along with a copy of the label's
        // place enlarged twice, named after paper and layout.
        if (samples) {
            const QString name = QString::fromStdString(std::string(PaperSizeName(layout.paper)) +
                                                        "-" + layout.file_name)
                                     .replace(".qr2", ".png");
            pages[0].save(QDir(samples).filePath(name));
            pages[0]
                .copy(place)
                .scaled(place.size() * 2)
                .save(QDir(samples).filePath("zoom-" + name));
        }
        (void)has_icon;
    }
    EXPECT_TRUE(rotated);
    EXPECT_TRUE(big_sheet);
}

// The first call writes every built-in layout and returns how many; the second finds them all
// present and writes none.
TEST(BuiltinLayouts, FillLabelsDirKeepsExistingFiles) {
    TempTree tree;
    const std::string path = tree.Path("labels");
    EXPECT_EQ(FillLabelsDir(path), int(BuiltinLayouts().size()));
    EXPECT_EQ(FillLabelsDir(path), 0);
}

}  // namespace
}  // namespace zenolt::labels
