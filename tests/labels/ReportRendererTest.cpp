// The report engine drawn into small images at 254 dpi, where one pixel is a tenth of a
// millimetre: band placement, conditions, empty selections, rotated text, the file-name list.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontInfo>
#include <QRegularExpression>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "labels/LabelSheet.h"
#include "labels/MemoryDataSet.h"
#include "labels/ReportOutput.h"
#include "labels/ReportRenderer.h"
#include "labels/TextPlacement.h"
#include "labels/WmfPicture.h"
#include "tests/catalog/TempTree.h"
#include "tests/labels/TestApplication.h"

namespace zenolt::labels {
namespace {

bool Dark(const QImage& img, int x, int y) {
    if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return false;
    return qGray(img.pixel(x, y)) < 128;
}

// The ink's bounding box; empty when the image is blank.
QRect Ink(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (qGray(img.pixel(x, y)) < 160) box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct RenderFixture : ::testing::Test {
    RenderFixture() : disks("Disks"), files("Files") {
        EnsureApp();
        report.page.paper_size = kPaperCustom;
        report.page.width = 2000;
        report.page.length = 1000;
        report.page.left_margin = report.page.top_margin = 100;
        disks.AddRow({{"DISKNAME", "Holiday"}, {"DISKTYPE", "2"}});
        data.Add(&disks);
        data.Add(&files);
    }
    TReportBand* AddBand(const std::string& name, double height = 300, double width = 600) {
        auto band = std::make_unique<TReportBand>();
        band->name = name;
        band->height = height;
        band->width = width;
        band->layout.band_type = BandType::kDetail;
        report.bands.push_back(std::move(band));
        return report.bands.back().get();
    }
    TReportElement* AddElement(TReportBand* band, uint16_t kind, double left, double top,
                               double width, double height) {
        auto e = std::make_unique<TReportElement>();
        e->layout.kind = kind;
        e->left = left;
        e->top = top;
        e->width = width;
        e->height = height;
        e->band = band;
        band->elements.push_back(e.get());
        report.elements.push_back(std::move(e));
        return report.elements.back().get();
    }
    TReportElement* AddBlock(TReportBand* band, double left, double top, double w, double h) {
        TReportElement* e = AddElement(band, kTagShape, left, top, w, h);
        e->layout.brush_color = 0;
        e->layout.pen_style = 5;  // no outline: the fill alone shows the rectangle
        return e;
    }
    std::vector<QImage> Render(const DeviceMapping& map = DeviceMapping::ForDpi(254, 254)) {
        ImagePageTarget target(map.W(report.PageWidth()), map.H(report.PageLength()), 254);
        ReportRenderer renderer(report, data);
        EXPECT_TRUE(renderer.Run(target, map).ok());
        return target.pages();
    }

    TLabelReport report;
    MemoryDataSet disks, files;
    DataSetRegistry data;
};

TEST_F(RenderFixture, DefaultFontIsLiberationSans) {
    EXPECT_EQ(QFontInfo(QFont(ReportRenderer::FamilyFor("Arial"))).family(), "Liberation Sans");
}

TEST_F(RenderFixture, BandMovedToCurrentXDrawsThereLessThePrinterOffset) {
    TReportBand* band = AddBand("BAND1");
    AddBlock(band, 0, 0, 50, 50);
    band->BeforePrint = [](const TReportBand&, ReportRun& run, bool& print) {
        run.CurrentX = 1270;
        run.CurrentY = 200;
        print = true;
    };
    // A printer whose printable area starts 3 mm from the paper's left edge.
    const auto pages = Render(DeviceMapping::ForDpi(254, 254, 30, 0));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(Dark(pages[0], 1240 + 5, 205));
    EXPECT_FALSE(Dark(pages[0], 1238, 205));
    EXPECT_EQ(Ink(pages[0]).left(), 1240);
    EXPECT_EQ(Ink(pages[0]).top(), 200);
}

// A label prints in its slot wherever the position arithmetic puts it, also when the slot
// reaches into the bottom margin: the band is not moved on to another column or page.
TEST_F(RenderFixture, LabelNearTheSheetsFootPrintsInItsSlot) {
    report.page.paper_size = 1;  // Letter, 279.4 mm long
    report.page.left_margin = 0;
    report.page.top_margin = 127;
    report.page.bottom_margin = 200;
    TReportBand* band = AddBand("BAND1", 250, 600);
    AddBlock(band, 0, 0, 50, 50);
    const LabelSheetGeometry sheet{1, 10, 0, 25};  // 10 rows of 25 mm
    for (const int columns : {1, 2}) {             // neither a page nor a column further on
        report.page.columns = columns;
        for (const int position : {9, 0}) {
            SCOPED_TRACE(std::to_string(columns) + " columns, position " +
                         std::to_string(position + 1));
            ASSERT_TRUE(AttachBand1Handler(report, sheet, position));
            const auto pages = Render(DeviceMapping::ForDpi(127, 127));  // a pixel is 0.2 mm
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(Ink(pages[0]).topLeft(),
                      QPoint(0, RoundHalfEven((127 + position * 250) / 2.0)));
        }
    }
}

TEST_F(RenderFixture, BandsFollowTheirConditions) {
    struct Case {
        const char* condition;
        bool prints;
    } cases[] = {{"", true},
                 {"False", false},
                 {"DISKTYPE = 2", true},
                 {"DISKTYPE = 0", false},
                 {"DISKNAME = 'Holiday'", true},
                 {"garbage (", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        report.Clear();
        TReportBand* band = AddBand("BAND1");
        band->layout.expression = c.condition;
        AddBlock(band, 0, 0, 50, 50);
        int calls = 0;
        band->BeforePrint = [&calls](const TReportBand&, ReportRun&, bool&) { ++calls; };
        const auto pages = Render();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(Ink(pages[0]).isEmpty(), !c.prints);
        EXPECT_EQ(calls, c.prints ? 1 : 0);  // a false condition never calls the handler
        EXPECT_TRUE(band->BeforePrint);      // the run leaves the band's own handler alone
    }
}

TEST_F(RenderFixture, ChildBandLoopEnds) {
    TReportBand* a = AddBand("BAND1", 10);
    TReportBand* b = AddBand("BAND2", 10);
    TReportBand* c = AddBand("BAND3", 10);
    b->layout.band_type = c->layout.band_type = BandType::kChild;
    a->child = b;
    b->child = c;
    c->child = b;  // a loop, as a damaged file can make
    int prints = 0;
    b->AfterPrint = [&prints](const TReportBand&) { ++prints; };
    Render();
    EXPECT_GT(prints, 1);
    EXPECT_LT(prints, 40);
}

TEST_F(RenderFixture, ImagesOfAbsurdPagesAreRefused) {
    report.page.width = 1e9;  // a damaged custom page size
    std::vector<QImage> pages;
    EXPECT_EQ(RenderReportToImages(report, data, 300, &pages).kind(),
              Status::Kind::kInvalidArgument);
    EXPECT_TRUE(pages.empty());
}

TEST_F(RenderFixture, EmptySelectionPrintsNothing) {
    MemoryDataSet empty("Disks");
    DataSetRegistry only;
    only.Add(&empty);
    TReportBand* band = AddBand("BAND1");
    AddBlock(band, 0, 0, 50, 50);
    int calls = 0;
    band->BeforePrint = [&calls](const TReportBand&, ReportRun&, bool&) { ++calls; };
    ImagePageTarget target(200, 100, 25.4);
    ReportRenderer renderer(report, only);
    ASSERT_TRUE(renderer.Run(target, DeviceMapping::ForDpi(25.4, 25.4)).ok());
    EXPECT_EQ(calls, 0);
    for (const QImage& page : target.pages()) EXPECT_TRUE(Ink(page).isEmpty());
}

TEST_F(RenderFixture, SecondRunIsRefused) {
    TReportBand* band = AddBand("BAND1");
    AddBlock(band, 0, 0, 50, 50);
    Status inner;
    band->BeforePrint = [&](const TReportBand&, ReportRun&, bool&) {
        ImagePageTarget other(10, 10, 25.4);
        ReportRenderer second(report, data);
        inner = second.Run(other, DeviceMapping::ForDpi(25.4, 25.4));
    };
    Render();
    EXPECT_EQ(inner.kind(), Status::Kind::kBusy);
    EXPECT_EQ(inner.message(), "Report printer not ready");
    band->BeforePrint = nullptr;  // the first run is over: the next one goes ahead
    ImagePageTarget again(10, 10, 25.4);
    EXPECT_TRUE(ReportRenderer(report, data).Run(again, DeviceMapping::ForDpi(25.4, 25.4)).ok());
}

// A data set whose source refuses the walk after `good` records, as a damaged table does.
class FailingDataSet : public MemoryDataSet {
public:
    FailingDataSet(std::string name, size_t good) : MemoryDataSet(std::move(name)), good_(good) {}
    void First() override {
        MemoryDataSet::First();
        read_ = 0;
        status_ = Status::Ok();
        Check();
    }
    void Next() override {
        MemoryDataSet::Next();
        ++read_;
        Check();
    }
    bool Eof() const override { return !status_.ok() || MemoryDataSet::Eof(); }
    Status status() const override { return status_; }

private:
    void Check() {
        if (read_ >= good_) status_ = Status::IoError(Name() + ".dbf: read failed");
    }
    size_t good_, read_ = 0;
    Status status_;
};

TEST_F(RenderFixture, DataSetThatCannotBeWalkedStopsTheRun) {
    struct Case {
        const char* failing;  // the data set whose walk fails
        size_t good;          // records it gives before that
    } cases[] = {{"Disks", 0}, {"Disks", 1}, {"Files", 0}, {"Files", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + " after " + std::to_string(c.good));
        const bool disks_fail = std::string(c.failing) == "Disks";
        FailingDataSet failing(c.failing, c.good);
        MemoryDataSet other(disks_fail ? "Files" : "Disks");
        MemoryDataSet& disk_rows = disks_fail ? failing : other;
        MemoryDataSet& file_rows = disks_fail ? other : failing;
        for (const char* name : {"One", "Two"}) disk_rows.AddRow({{"DISKNAME", name}});
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) file_rows.AddRow({{"FILENAME", name}});
        DataSetRegistry sets;
        sets.Add(&disk_rows);
        sets.Add(&file_rows);
        report.Clear();
        TReportBand* band = AddBand("BAND1", 300, 1500);
        TReportElement* list = AddElement(band, kTagDBFileRectangle, 0, 0, 1200, 300);
        list->data_set_name = "Files";

        ImagePageTarget target(200, 100, 25.4);
        ReportRenderer renderer(report, sets);
        const Status s = renderer.Run(target, DeviceMapping::ForDpi(25.4, 25.4));
        EXPECT_EQ(s.kind(), Status::Kind::kIoError);
        EXPECT_EQ(s.message(), std::string(c.failing) + ".dbf: read failed");
        // The refused run left nothing behind: the report runs again over readable data.
        ImagePageTarget again(200, 100, 25.4);
        EXPECT_TRUE(
            ReportRenderer(report, data).Run(again, DeviceMapping::ForDpi(25.4, 25.4)).ok());
    }
}

TEST_F(RenderFixture, TextSitsInItsRectangleWithItsAlignment) {
    struct Case {
        Alignment alignment;
        int expect_left_min, expect_right_max;
    } cases[] = {{Alignment::kLeft, 300, 700},
                 {Alignment::kRight, 900, 1300},
                 {Alignment::kCenter, 600, 1000}};
    for (const Case& c : cases) {
        report.Clear();
        TReportBand* band = AddBand("BAND1", 300, 1500);
        TReportElement* e = AddElement(band, kTagDBText, 200, 50, 1000, 100);
        e->data_set_name = "Disks";
        e->layout.data_field = "DISKNAME";
        e->layout.alignment = c.alignment;
        e->layout.font.size = 14;
        const QRect ink = Ink(Render()[0]);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), c.expect_left_min - 100);
        EXPECT_LE(ink.right(), c.expect_right_max);
        EXPECT_GE(ink.top(), 150);  // band at 100, element 50 below
        EXPECT_LE(ink.bottom(), 260);
    }
}

// A data field prints from its own data set only: one without a data set (reference 0) prints
// nothing, even when the report's data set has a field of that name.
TEST_F(RenderFixture, DataFieldWithoutADataSetPrintsNothing) {
    ASSERT_EQ(report.data_set_name, "Disks");
    for (const uint16_t kind : {kTagDBText, kTagDBRotateLabel}) {
        for (const char* set : {"", "Disks", "Elsewhere"}) {
            SCOPED_TRACE(std::to_string(kind) + " bound to '" + set + "'");
            report.Clear();
            TReportBand* band = AddBand("BAND1", 300, 1500);
            TReportElement* e = AddElement(band, kind, 200, 50, 1000, 200);
            e->data_set_name = set;
            e->layout.data_field = "DISKNAME";
            e->layout.font.size = 14;
            EXPECT_EQ(Ink(Render()[0]).isEmpty(), std::string(set) != "Disks");
        }
    }
}

TEST_F(RenderFixture, WordsWrapAndStopAtTheBandBottom) {
    TReportBand* band = AddBand("BAND1", 140, 1500);
    TReportElement* e = AddElement(band, kTagLabel, 0, 0, 400, 400);
    e->layout.text = "one two three four five six seven eight nine ten";
    e->layout.font.size = 12;  // about 42 px a line at 254 dpi: three lines fit 140
    const QRect ink = Ink(Render()[0]);
    EXPECT_LE(ink.right(), 100 + 400);
    EXPECT_LE(ink.bottom(), 100 + 140);
    EXPECT_GE(ink.bottom(), 100 + 80);  // more than one line
}

// The window stores a memo with LF line ends; files from elsewhere bring CR LF or CR.
TEST_F(RenderFixture, EachLineEndBreaksALine) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        report.Clear();
        TReportBand* band = AddBand("BAND1", 400, 1500);
        TReportElement* e = AddElement(band, kTagLabel, 0, 0, 1200, 400);
        e->layout.text = std::string("first") + end + "second";
        e->layout.font.size = 12;  // about 42 px a line at 254 dpi
        const QRect ink = Ink(Render()[0]);
        EXPECT_GE(ink.height(), 60);  // two lines...
        EXPECT_LE(ink.width(), 250);  // ...each one word wide
    }
}

// A long title or comment stays in its own rectangle: not under the icon beside it, not on the
// next label.
TEST_F(RenderFixture, TextIsClippedToItsRectangle) {
    struct Case {
        const char* name;
        const char* text;
        double height;
    } cases[] = {
        {"one word wider than the element", "ABCDEFGHIJKLMNOPQRSTUVWXY", 100},
        {"lines below the element's foot", "one two three four five six", 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report.Clear();
        TReportBand* band = AddBand("BAND1", 400, 1500);
        TReportElement* e = AddElement(band, kTagLabel, 100, 50, 200, c.height);
        e->layout.text = c.text;
        e->layout.font.size = 12;
        const QRect ink = Ink(Render()[0]);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.left(), 200);
        EXPECT_LE(ink.right(), 200 + 200);
        EXPECT_LE(ink.bottom(), 150 + int(c.height));
    }
}

// Word wrapping is decided once, with the reference metrics: a comment breaks into the same lines
// at every resolution, whatever each device's hinted glyph widths.
TEST_F(RenderFixture, WrappedTextHasTheSameLinesAtEveryResolution) {
    for (double width = 300; width <= 480; width += 9) {
        SCOPED_TRACE(width);
        report.Clear();
        TReportBand* band = AddBand("BAND1", 800, 1500);
        TReportElement* e = AddElement(band, kTagLabel, 0, 0, width, 800);
        e->layout.text = "Drivers for the network card and the sound card, with setup notes";
        e->layout.font.size = 9;
        std::vector<size_t> lines;
        for (const double dpi : {72.0, 150.0, 300.0}) {
            std::vector<QImage> pages;
            ASSERT_TRUE(RenderReportToImages(report, data, dpi, &pages).ok());
            // Lines: runs of inked rows with a blank row or more between them.
            size_t runs = 0;
            bool in_run = false;
            const QImage& img = pages.at(0);
            const int right = std::min(img.width(), int((100 + width) * dpi / 254) + 2);
            for (int y = 0; y < img.height(); ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                bool ink = false;
                for (int x = 0; x < right && !ink; ++x) ink = qGray(row[x]) < 200;
                if (ink && !in_run) ++runs;
                in_run = ink;
            }
            lines.push_back(runs);
        }
        EXPECT_EQ(lines, std::vector<size_t>(3, lines[0]));
    }
}

TEST_F(RenderFixture, RotatedTextAt90StartsTextWidthBelowTheCorner) {
    TReportBand* band = AddBand("BAND1", 800, 800);
    TReportElement* e = AddElement(band, kTagDBRotateLabel, 100, 50, 300, 700);
    e->data_set_name = "Disks";
    e->layout.escapement = 90;
    e->layout.data_field = "DISKNAME";
    e->layout.font.size = 20;
    // w measured with the screen (96 dpi), mapped to this device in proportion.
    QFont screen_font(ReportRenderer::FamilyFor("Arial"));
    screen_font.setPixelSize(qRound(20 * 96 / 72.0));
    const double w_screen = QFontMetricsF(screen_font).horizontalAdvance("Holiday");
    const double w = std::trunc(w_screen) * 254 / 96;
    const QRect ink = Ink(Render()[0]);
    ASSERT_FALSE(ink.isEmpty());
    const int corner_x = 100 + 100, corner_y = 100 + 50;
    EXPECT_NEAR(ink.bottom(), corner_y + w, 12);  // the text ends near its start point...
    EXPECT_NEAR(ink.top(), corner_y, 12);         // ...and runs up to the corner
    EXPECT_GE(ink.left(), corner_x);
    EXPECT_LT(ink.width(), ink.height());  // it runs upwards
}

TEST(TextPlacement, RotatedStartTable) {
    struct Case {
        double a, dx, dy;
    } cases[] = {
        {0, 0, 0},    {90, 0, 100}, {45, 0, 70}, {180, 100, 20},
        {270, 20, 0}, {300, 17, 0}, {360, 0, 0}, {400, 0, 0},
    };
    for (const Case& c : cases) {
        const Offset o = RotatedStart(c.a, 100, 20);
        EXPECT_NEAR(o.dx, c.dx, 1e-9) << c.a;
        EXPECT_NEAR(o.dy, c.dy, 1e-9) << c.a;
    }
}

// Names are 10 px per character; shortening keeps the head of a name and adds an ellipsis.
double TenPerCharacter(const std::string& s) {
    return 10.0 *
           double(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
std::string Shorten(const std::string& s, double width) {
    std::string head = s;
    while (!head.empty() && TenPerCharacter(head + "\u2026") >= width) head.pop_back();
    return head + "\u2026";
}

TEST(TextPlacement, FileListColumnsSkipsAndStop) {
    // The list is 200 px wide and 3 rows high.
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, bool>> files;  // name, deleted
        std::vector<std::string> placed;
        std::vector<double> xs;
    } cases[] = {
        {"one column then the next",
         {{"a", false}, {"bb", false}, {"ccc", false}, {"dd", false}},
         {"a", "bb", "ccc", "dd"},
         {0, 0, 0, 40}},
        {"deleted records leave no gap",
         {{"a", false}, {"gone", true}, {"b", false}},
         {"a", "b"},
         {0, 0}},
        {"a name wider than the list is shortened to it",
         {{"a", false}, {std::string(30, 'w'), false}, {"b", false}, {"c", false}},
         {"a", std::string(18, 'w') + "\u2026", "\u2026 and 2 more"},
         {0, 0, 0}},
        // The deleted name is not counted.
        {"the names not shown are counted on the last line",
         {{"a", false},
          {"b", false},
          {"c", false},
          {"eeeeeeeeeeeeeee", false},
          {"fffffffffffffff", false},
          {"ggggggggggggggg", false},
          {"hhhhhhhhhhhhhhh", false},
          {"iiiiiiiiiiiiiii", true},
          {"jjjjjjjjjjjjjjj", false}},
         {"a", "b", "c", "eeeeeeeeeeeeeee", "fffffffffffffff", "\u2026 and 3 more"},
         {0, 0, 0, 20, 20, 20}},
        {"the count goes back to the last line that holds it",
         {{"nnnnnnnnn", false},
          {"nnnnnnnnn", false},
          {"nnnnnnnnn", false},
          {"d", false},
          {"e", false},
          {"f", false},
          {"ggggggggg", false}},
         {"nnnnnnnnn", "nnnnnnnnn", "\u2026 and 5 more"},
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDataSet files("Files");
        for (const auto& [name, deleted] : c.files) files.AddRow({{"FILENAME", name}}, deleted);
        const auto placed = PlaceFileNames(files, TenPerCharacter, Shorten, 0, 200, 0, 40, 3);
        std::vector<std::string> names;
        std::vector<double> xs;
        for (const auto& p : placed) {
            names.push_back(p.name);
            xs.push_back(p.x);
        }
        EXPECT_EQ(names, c.placed);
        EXPECT_EQ(xs, c.xs);
    }
}

TEST(TextPlacement, FileListStopsAtTheColumnAfterTheFifthSkip) {
    // 40-px names in a 100-px list of 3 rows: two columns fit; the third and fourth columns
    // skip 3 names each, and the list stops when the fourth column ends. The last line that can
    // hold it counts the names not shown.
    MemoryDataSet files("Files");
    for (int i = 1; i <= 20; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "n%03d", i);
        files.AddRow({{"FILENAME", name}});
    }
    const auto placed = PlaceFileNames(files, TenPerCharacter, Shorten, 0, 100, 0, 40, 3);
    std::vector<double> xs, ys;
    std::vector<std::string> names;
    for (const auto& p : placed) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        names.push_back(p.name);
    }
    EXPECT_EQ(xs, (std::vector<double>{0, 0, 0, 50, 50, 50}));
    EXPECT_EQ(ys, (std::vector<double>{0, 40, 80, 0, 40, 80}));
    EXPECT_EQ(names[2], "n003");
}

TEST_F(RenderFixture, FileListDrawsInsideItsBand) {
    for (int i = 0; i < 40; ++i) files.AddRow({{"FILENAME", "FILE" + std::to_string(i) + ".TXT"}});
    TReportBand* band = AddBand("BAND1", 400, 1500);
    TReportElement* e = AddElement(band, kTagDBFileRectangle, 0, 0, 1200, 300);
    e->data_set_name = "Files";
    e->layout.font.size = 8;
    const QRect ink = Ink(Render()[0]);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 100);
    EXPECT_LE(ink.right(), 100 + 1200);
    EXPECT_LE(ink.bottom(), 100 + 300 + 5);
    EXPECT_GT(ink.width(), 600);  // several columns
}

// One name wider than the list used to push every later column off the label.
TEST_F(RenderFixture, OneLongNameLeavesTheOtherColumns) {
    files.AddRow({{"FILENAME", std::string(120, 'W') + ".TXT"}});
    for (int i = 0; i < 40; ++i) files.AddRow({{"FILENAME", "FILE" + std::to_string(i) + ".TXT"}});
    TReportBand* band = AddBand("BAND1", 400, 1500);
    TReportElement* e = AddElement(band, kTagDBFileRectangle, 0, 0, 1200, 300);
    e->data_set_name = "Files";
    e->layout.font.size = 8;
    const QRect ink = Ink(Render()[0]);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.right(), 100 + 1200);
    EXPECT_GT(ink.width(), 900);  // the short names fill the columns after the long one
}

// Where the ink of a file list lies: runs of inked columns (x) or rows (y) of the image,
// separated by at least `gap` blank pixels, in points from the first run's start.
std::vector<std::pair<double, double>> InkRuns(const QImage& img, bool along_x, int gap,
                                               double dpi) {
    const int n = along_x ? img.width() : img.height(), m = along_x ? img.height() : img.width();
    std::vector<std::pair<double, double>> runs;
    int start = -1, last = -1;
    for (int i = 0; i < n; ++i) {
        bool ink = false;
        for (int j = 0; j < m && !ink; ++j) ink = along_x ? Dark(img, i, j) : Dark(img, j, i);
        if (!ink) continue;
        if (start >= 0 && i - last > gap) {
            runs.push_back({start * 72 / dpi, (last + 1) * 72 / dpi});
            start = -1;
        }
        if (start < 0) start = i;
        last = i;
    }
    if (start >= 0) runs.push_back({start * 72 / dpi, (last + 1) * 72 / dpi});
    const double origin = runs.empty() ? 0 : runs[0].first;
    for (auto& r : runs) {
        r.first -= origin;
        r.second -= origin;
    }
    return runs;
}

// The same label in PDF, PNG at 150 and 300 dpi and the preview's recorded pages: the file list
// has the same columns (each name in PDF is a word of its own, in the same column and row) and
// the gap between columns is at least 2 pt everywhere.
TEST_F(RenderFixture, FileListIsTheSameInEveryOutput) {
    const char* stems[] = {"README", "NE2K10", "NE2K19", "SETUP", "W", "AUTOEXEC", "CONFIG"};
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i) names.push_back(stems[i % 7] + std::to_string(i) + ".SYS");
    for (const auto& n : names) files.AddRow({{"FILENAME", n}});
    TReportBand* band = AddBand("BAND1", 400, 1500);
    TReportElement* e = AddElement(band, kTagDBFileRectangle, 0, 0, 1400, 300);
    e->data_set_name = "Files";
    e->layout.font.size = 7;

    // PDF: each name a word; columns by their left edge, rows by their top.
    TempTree tree;
    const std::string pdf = tree.Path("label.pdf"), words = tree.Path("words.html");
    std::ostringstream err;
    ASSERT_EQ(RenderReportToPdf(report, data, pdf, err), 0) << err.str();
    ASSERT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + words + "'").c_str()), 0);
    std::ifstream in(words);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    const QRegularExpression word_re(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" [^>]*>([^<]*)</word>");
    std::map<std::string, std::array<double, 3>> boxes;  // name: xmin, ymin, xmax
    for (auto it = word_re.globalMatch(QString::fromStdString(html)); it.hasNext();) {
        const auto m = it.next();
        boxes[m.captured(4).toStdString()] = {m.captured(1).toDouble(), m.captured(2).toDouble(),
                                              m.captured(3).toDouble()};
    }
    std::vector<std::pair<double, double>> pdf_columns;  // left edge, right edge of the widest
    std::vector<double> pdf_rows;
    std::vector<std::pair<int, int>> cells;  // column, row of each name in order
    for (const auto& n : names) {
        if (!boxes.count(n)) break;  // names after the last column are not on the label
        const auto& b = boxes[n];
        if (pdf_columns.empty() || b[0] > pdf_columns.back().first + 1) {
            pdf_columns.push_back({b[0], b[2]});
        }
        pdf_columns.back().second = std::max(pdf_columns.back().second, b[2]);
        if (pdf_columns.size() == 1) pdf_rows.push_back(b[1]);
        int row = 0;
        while (row < int(pdf_rows.size()) && std::fabs(pdf_rows[row] - b[1]) > 1) ++row;
        cells.push_back({int(pdf_columns.size()) - 1, row});
    }
    ASSERT_GE(pdf_columns.size(), 3u) << html;
    ASSERT_LT(cells.back().second, int(pdf_rows.size()));
    for (size_t c = 1; c < pdf_columns.size(); ++c) {
        EXPECT_GE(pdf_columns[c].first - pdf_columns[c - 1].second, 2.0) << "column " << c;
    }

    // Images: the ink's columns start where the PDF's do (from the first), with as many rows.
    std::vector<std::pair<std::string, QImage>> images;
    for (const double dpi : {150.0, 300.0}) {
        std::vector<QImage> pages;
        ASSERT_TRUE(RenderReportToImages(report, data, dpi, &pages).ok());
        images.push_back({std::to_string(int(dpi)) + " dpi", pages.at(0)});
    }
    RecordedPages recorded;
    ASSERT_TRUE(RecordReport(report, data, &recorded).ok());
    QImage preview(int(200 / 25.4 * 150), int(100 / 25.4 * 150), QImage::Format_RGB32);
    preview.fill(Qt::white);
    {
        QPainter p(&preview);
        p.scale(150 / RecordedPages::kRecordDpi, 150 / RecordedPages::kRecordDpi);
        p.drawPicture(0, 0, recorded.pages.at(0));
    }
    images.push_back({"preview", preview});
    for (const auto& [what, img] : images) {
        SCOPED_TRACE(what);
        const double dpi =
            img.dotsPerMeterX() > 0 && what != "preview" ? img.dotsPerMeterX() * 0.0254 : 150;
        const auto columns = InkRuns(img, true, int(dpi / 72 * 2.5), dpi);
        ASSERT_EQ(columns.size(), pdf_columns.size());
        for (size_t c = 0; c < columns.size(); ++c) {
            EXPECT_NEAR(columns[c].first, pdf_columns[c].first - pdf_columns[0].first, 1.5) << c;
            if (c) {
                EXPECT_GE(columns[c].first - columns[c - 1].second, 2.0) << c;
            }
        }
        EXPECT_EQ(InkRuns(img, false, int(dpi / 72 * 1), dpi).size(), pdf_rows.size());
    }
}

TEST_F(RenderFixture, PicturesNaturalCenteredAndStretched) {
    QImage red(24, 12, QImage::Format_RGB32);  // 24 x 12 screen pixels
    red.fill(Qt::black);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "BMP");
    struct Case {
        bool center, stretch;
        QRect expected;  // device pixels at 254 dpi
    } cases[] = {
        {false, false, QRect(100, 100, 64, 32)},           // 24 px at 96 dpi = 63.5 tenths
        {true, false, QRect(100 + 68, 100 + 84, 64, 32)},  // centred in 200 x 200
        {false, true, QRect(100, 100, 200, 200)},
    };
    for (const Case& c : cases) {
        report.Clear();
        TReportBand* band = AddBand("BAND1", 400, 400);
        TReportElement* e = AddElement(band, kTagImage, 0, 0, 200, 200);
        e->picture = bmp.toStdString();
        e->picture_kind = PictureKind::kBitmap;
        e->layout.center = c.center;
        e->layout.stretch = c.stretch;
        const QRect ink = Ink(Render()[0]);
        EXPECT_NEAR(ink.left(), c.expected.left(), 1);
        EXPECT_NEAR(ink.top(), c.expected.top(), 1);
        EXPECT_NEAR(ink.width(), c.expected.width(), 1);
        EXPECT_NEAR(ink.height(), c.expected.height(), 1);
    }
}

// An icon is pixel art: scaled up it keeps its pixels' colours (no smoothing between them), and
// a PDF holds it losslessly (JPEG turned pure blue into navy).
TEST_F(RenderFixture, IconsKeepTheirColours) {
    QImage icon(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) icon.setPixel(x, y, x % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "BMP");
    TReportBand* band = AddBand("BAND1", 400, 400);
    TReportElement* e = AddElement(band, kTagImage, 0, 0, 300, 300);
    e->picture = bmp.toStdString();
    e->picture_kind = PictureKind::kBitmap;

    std::vector<QImage> pages;
    ASSERT_TRUE(RenderReportToImages(report, data, 300, &pages).ok());
    // The icon covers 32 px at 96 dpi = 100 px at 300 dpi, from the margin (1 cm = 118 px).
    std::set<QRgb> colours;
    for (int y = 125; y < 210; ++y) {
        for (int x = 125; x < 210; ++x) colours.insert(pages.at(0).pixel(x, y) & 0xFFFFFF);
    }
    EXPECT_EQ(colours, (std::set<QRgb>{0x0000FF, 0xFF0000}));

    TempTree tree;
    std::ostringstream err;
    ASSERT_EQ(RenderReportToPdf(report, data, tree.Path("icon.pdf"), err), 0) << err.str();
    std::ifstream in(tree.Path("icon.pdf"), std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos);
    EXPECT_EQ(pdf.find("/DCTDecode"), std::string::npos);
}

TEST_F(RenderFixture, RecordedPagesPlayBackLikeDirectRendering) {
    TReportBand* band = AddBand("BAND1");
    AddBlock(band, 200, 100, 300, 100);
    RecordedPages pages;
    ASSERT_TRUE(RecordReport(report, data, &pages).ok());
    ASSERT_EQ(pages.pages.size(), 1u);
    QImage img(200, 100, QImage::Format_RGB32);  // 25.4 dpi: a pixel per millimetre
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.scale(25.4 / RecordedPages::kRecordDpi, 25.4 / RecordedPages::kRecordDpi);
        p.drawPicture(0, 0, pages.pages[0]);
    }
    const QRect ink = Ink(img);
    EXPECT_NEAR(ink.left(), 30, 1);
    EXPECT_NEAR(ink.top(), 20, 1);
    EXPECT_NEAR(ink.width(), 30, 1);

    TempTree tree;
    const QString file = QString::fromStdString(tree.Path("pages.znlp"));
    ASSERT_TRUE(pages.Save(file));
    RecordedPages back;
    ASSERT_TRUE(back.Load(file));
    EXPECT_EQ(back.pages.size(), 1u);
    EXPECT_DOUBLE_EQ(back.width_mm, 200);
}

}  // namespace
}  // namespace zenolt::labels

namespace zenolt::labels {
namespace {

// A placeable metafile 100 x 100 units at 96 units an inch: a white square over the whole
// picture and a black one from (40,40) to (60,60).
std::string SmallWmf() {
    std::string b;
    auto w16 = [&b](int v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char((v >> 8) & 0xFF));
    };
    auto w32 = [&](uint32_t v) {
        w16(int(v & 0xFFFF));
        w16(int(v >> 16));
    };
    w32(0x9AC6CDD7);
    w16(0);
    w16(0), w16(0), w16(100), w16(100);
    w16(96);
    w32(0);
    uint16_t checksum = 0;
    for (size_t i = 0; i < b.size(); i += 2) {
        checksum ^= uint16_t(uint8_t(b[i]) | (uint8_t(b[i + 1]) << 8));
    }
    w16(checksum);
    w16(1), w16(9), w16(0x0300), w32(48), w16(2), w32(7), w16(0);  // header: 48 words in all
    w32(7), w16(0x02FC), w16(0), w32(0xFFFFFF), w16(0);            // solid white brush
    w32(4), w16(0x012D), w16(0);                                   // select it
    w32(7), w16(0x041B), w16(100), w16(100), w16(0), w16(0);       // rectangle
    w32(7), w16(0x02FC), w16(0), w32(0x000000), w16(0);            // solid black brush
    w32(4), w16(0x012D), w16(1);                                   // select it
    w32(7), w16(0x041B), w16(60), w16(60), w16(40), w16(40);       // rectangle
    w32(3), w16(0);                                                // end
    return b;
}

TEST(WmfPicture, DrawsThroughLibwmf) {
    EnsureApp();
    const QImage image = RenderWmf(SmallWmf());
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 100, 2);
    EXPECT_NEAR(image.height(), 100, 2);
    EXPECT_LT(qGray(image.pixel(50, 50)), 64);
    EXPECT_GT(qGray(image.pixel(10, 10)), 192);
    EXPECT_GT(qGray(image.pixel(90, 50)), 192);
    EXPECT_TRUE(RenderWmf("not a metafile at all").isNull());
    EXPECT_TRUE(RenderWmf(std::string()).isNull());
}

TEST_F(RenderFixture, MetafilePicturesDrawAndEmfStaysEmpty) {
    struct Case {
        PictureKind kind;
        bool ink;
    } cases[] = {{PictureKind::kWmf, true}, {PictureKind::kEmf, false}};
    for (const Case& c : cases) {
        report.Clear();
        TReportBand* band = AddBand("BAND1", 400, 400);
        TReportElement* e = AddElement(band, kTagImage, 0, 0, 300, 300);
        e->picture = SmallWmf();
        e->picture_kind = c.kind;
        EXPECT_EQ(Ink(Render()[0]).isEmpty(), !c.ink);
    }
}

}  // namespace
}  // namespace zenolt::labels
