// The command line's label output and the layout commands, in-process with their streams.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "labels/BuiltinLayouts.h"
#include "labels/LabelCommand.h"
#include "labels/LabelSheet.h"
#include "labels/LayoutCommands.h"
#include "labels/MemoryDataSet.h"
#include "labels/TLayoutLoader.h"
#include "tests/labels/TestApplication.h"

namespace zenolt::labels {
namespace {

// The installed layouts follow the system's paper; these tests expect the Letter set.
const bool kLetterPaper = setenv("PAPERSIZE", "letter", 1) == 0;

// Each test gets a fresh temporary directory filled with the built-in layouts (the Letter set,
// since PAPERSIZE is set before any test), and a registry of one Disks row and one Files row.
struct CommandFixture : ::testing::Test {
    CommandFixture() : disks("Disks"), files("Files") {
        EnsureApp();
        // A directory of its own: the cases of this fixture run side by side under ctest -j.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zenolt-label-command-XXXXXX").string();
        // mkdtemp replaces the X's in place and creates the directory; without it no test can run,
        // so the process stops.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        FillLabelsDir((dir / "labels").string());
        disks.AddRow({{"DISKNAME", "Backup"}, {"BOXNAME", "B"}});
        files.AddRow({{"FILENAME", "A.TXT"}});
        data.Add(&disks);
        data.Add(&files);
    }
    // Removes the directory and everything the test wrote into it.
    ~CommandFixture() override { std::filesystem::remove_all(dir); }
    // A job for a layout name in this fixture's labels directory, writing to file inside the
    // temporary directory; the trailing slash is part of labels_dir.
    LabelJob Job(const std::string& layout, LabelJob::Output output, const std::string& file) {
        LabelJob job;
        job.labels_dir = (dir / "labels").string() + "/";
        job.layout_name = layout;
        job.output = output;
        job.path = (dir / file).string();
        return job;
    }

    std::filesystem::path dir;
    MemoryDataSet disks, files;
    DataSetRegistry data;
};

TEST_F(CommandFixture, RendersPngAndPdf) {
    std::ostringstream err;
    LabelJob png = Job("zip DISK", LabelJob::Output::kPng, "label.png");  // any case
    png.position = 4;
    png.dpi = 100;
    ASSERT_EQ(RunLabelJob(png, data, err), 0) << err.str();
    QImage image(QString::fromStdString(png.path));
    ASSERT_FALSE(image.isNull());
    // Letter is 8.5 inches wide: 8.5 x 100 = 850 pixels.
    EXPECT_EQ(image.width(), 850);  // Letter at 100 dpi
    // Label 4 is the first of the second row: ink starts below the first row.
    int top = image.height();
    // Scans rows from the top and stops at the first one holding a pixel darker than grey 200.
    for (int y = 0; y < image.height() && top == image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 200) {
                top = y;
                break;
            }
        }
    }
    // 12.7 mm before the first row plus one 50.8 mm row is 63.5 mm, 2.5 inches, so at 100 dpi the
    // ink must start below row 250.
    EXPECT_GT(top, int((12.7 + 50.8) / 25.4 * 100));
    ASSERT_EQ(RunLabelJob(Job("Optical disc", LabelJob::Output::kPdf, "label.pdf"), data, err), 0);
    // A PDF file starts with %PDF, so the first 4 bytes show that a PDF was written.
    std::ifstream pdf(dir / "label.pdf");
    std::string head(4, '\0');
    pdf.read(head.data(), 4);
    EXPECT_EQ(head, "%PDF");
}

// Several disks on one sheet: consecutive positions from --position, left to right and top to
// bottom, going on at position 1 of a new sheet; each label shows its own disk.
TEST_F(CommandFixture, SeveralDisksFillConsecutivePositions) {
    // The layout is loaded here only for its geometry and band size, to know where each place lies
    // on the rendered sheets.
    const std::string layout = (dir / "labels" / "Zip disk.qr2").string();
    TLabelReport report;
    LabelSheetGeometry geometry;
    TLayoutLoader loader;
    loader.Report = &report;
    loader.OnLoadReport = [&geometry](std::istream& s) { LayoutLoader1LoadReport(s, &geometry); };
    ASSERT_TRUE(loader.LoadReport(layout));
    ASSERT_EQ(geometry.Columns * geometry.Rows, 15);
    const TReportBand& band = *report.FindBand("BAND1");

    // Each disk gets its own data set and registry. The sets are held by unique_ptr so their
    // addresses stay put when the vector grows.
    std::vector<std::unique_ptr<MemoryDataSet>> sets;
    std::vector<DataSetRegistry> registries(3);
    for (int i = 0; i < 3; ++i) {
        sets.push_back(std::make_unique<MemoryDataSet>("Disks"));
        sets.back()->AddRow({{"DISKNAME", "Disk " + std::to_string(i)}});
        registries[i].Add(sets.back().get());
        registries[i].Add(&files);
    }
    std::vector<size_t> visited;
    LabelDisks disks;
    disks.count = 3;
    // Called once per disk with its index; it records the order and draws with that disk's
    // registry.
    disks.visit = [&](size_t i, const std::function<void(const DataSetRegistry&)>& draw) {
        visited.push_back(i);
        draw(registries[i]);
        return Status::Ok();
    };
    LabelJob job = Job("Zip disk", LabelJob::Output::kPng, "sheet.png");
    // Starting at 14 of 15 places, disks 0 and 1 take places 14 and 15, and disk 2 goes to place 1
    // of a second sheet written as sheet-2.png.
    job.position = 14;
    job.dpi = 50;
    std::ostringstream err;
    ASSERT_EQ(RunLabelJob(job, disks, err), 0) << err.str();
    EXPECT_EQ(visited, (std::vector<size_t>{0, 1, 2}));
    const QImage first(QString::fromStdString(job.path));
    const QImage second(QString::fromStdString((dir / "sheet-2.png").string()));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // True when any pixel darker than grey 200 lies inside the band rectangle of place t on the
    // given page.
    const auto inked = [&](const QImage& page, int t) {
        const LabelPosition p =
            Band1Position(15, geometry.Columns, ButtonForLabel(t, geometry.Columns, geometry.Rows),
                          report.page.left_margin, report.page.top_margin, geometry);
        const double f = job.dpi / 254;
        for (int y = int(p.current_y * f); y < int((p.current_y + band.height) * f); ++y) {
            for (int x = int(p.current_x * f); x < int((p.current_x + band.width) * f); ++x) {
                if (qGray(page.pixel(x, y)) < 200) return true;
            }
        }
        return false;
    };
    for (int t = 1; t <= 15; ++t) {
        EXPECT_EQ(inked(first, t), t == 14 || t == 15) << "sheet 1, label " << t;
        EXPECT_EQ(inked(second, t), t == 1) << "sheet 2, label " << t;
    }
}

// The printer calibration moves every label by the same millimetres, on every output.
TEST_F(CommandFixture, OffsetMovesEveryLabel) {
    // Bounding box of all pixels darker than grey 200.
    const auto ink = [](const QImage& page) {
        QRect box;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                if (qGray(page.pixel(x, y)) < 200) box |= QRect(x, y, 1, 1);
            }
        }
        return box;
    };
    // Renders label 5 with the given offset in millimetres and returns where its ink lies.
    const auto render = [&](double x, double y) {
        LabelJob job = Job("Zip disk", LabelJob::Output::kPng, "offset.png");
        job.position = 5;
        job.dpi = 100;
        job.offset = {x, y};
        std::ostringstream err;
        EXPECT_EQ(RunLabelJob(job, data, err), 0) << err.str();
        return ink(QImage(QString::fromStdString(job.path)));
    };
    const QRect plain = render(0, 0);
    ASSERT_FALSE(plain.isEmpty());
    const struct { double x, y; } cases[] = {{5, 3}, {-2.5, 0}, {0, -1.5}};
    for (const auto& c : cases) {
        const QRect moved = render(c.x, c.y);
        // Pixels per millimetre at 100 dpi, about 3.94: a 5 mm offset must move the ink about 19.7
        // pixels, within 1 pixel for rounding. The size must not change, so the label moves
        // without being scaled.
        const double px = 100 / 25.4;
        EXPECT_NEAR(moved.left() - plain.left(), c.x * px, 1.0) << c.x << "," << c.y;
        EXPECT_NEAR(moved.top() - plain.top(), c.y * px, 1.0) << c.x << "," << c.y;
        EXPECT_EQ(moved.size(), plain.size());
    }
}

// An offset is exactly two numbers separated by a comma, spaces allowed, each within -50 to 50 mm.
// A single number, three numbers, text, a missing value, 51 and nan are rejected, and a formatted
// offset parses back to the same x.
TEST(LabelOffset, ParsesMillimetres) {
    const struct {
        const char* text;
        bool ok;
        double x, y;
    } cases[] = {
        {"1.5,-2", true, 1.5, -2}, {" 0 , 0.25 ", true, 0, 0.25},
        {"-50,50", true, -50, 50}, {"3", false, 0, 0},
        {"1,2,3", false, 0, 0},    {"a,b", false, 0, 0},
        {"51,0", false, 0, 0},     {"", false, 0, 0},
        {"1,", false, 0, 0},       {"nan,0", false, 0, 0},
    };
    for (const auto& c : cases) {
        LabelOffset offset;
        EXPECT_EQ(ParseLabelOffset(c.text, &offset), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(offset.x_mm, c.x) << c.text;
            EXPECT_DOUBLE_EQ(offset.y_mm, c.y) << c.text;
            LabelOffset again;
            EXPECT_TRUE(ParseLabelOffset(FormatLabelOffset(offset), &again));
            EXPECT_DOUBLE_EQ(again.x_mm, c.x);
        }
    }
}

// --outlines draws every label place of the sheet in the PNG, the empty ones too.
TEST_F(CommandFixture, OutlinesShowEveryLabelPlace) {
    const std::string layout = (dir / "labels" / "Zip disk.qr2").string();
    TLabelReport report;
    LabelSheetGeometry geometry;
    TLayoutLoader loader;
    loader.Report = &report;
    loader.OnLoadReport = [&geometry](std::istream& s) { LayoutLoader1LoadReport(s, &geometry); };
    ASSERT_TRUE(loader.LoadReport(layout));
    // The sheet has 15 places; place 15 is 635 by 508 units, 63.5 by 50.8 mm.
    const std::vector<LabelPlace> places = SheetPlaces(report, geometry);
    ASSERT_EQ(places.size(), 15u);
    EXPECT_DOUBLE_EQ(places[14].width, 635);
    EXPECT_DOUBLE_EQ(places[14].height, 508);
    for (const bool outlines : {false, true}) {
        SCOPED_TRACE(outlines);
        LabelJob job = Job("Zip disk", LabelJob::Output::kPng, "outlines.png");
        job.dpi = 100;
        job.outlines = outlines;
        std::ostringstream err;
        ASSERT_EQ(RunLabelJob(job, data, err), 0) << err.str();
        const QImage image(QString::fromStdString(job.path));
        // Label 15 is empty: only an outline puts ink on its left edge.
        const double f = job.dpi / 254;
        // The column at place 15's left edge, checked one pixel either side. The rows skip 5
        // pixels at each end to keep the corners of the neighbouring places out.
        const int x = int(std::lround(places[14].x * f));
        int inked = 0;
        for (int y = int(places[14].y * f) + 5; y < int((places[14].y + 508) * f) - 5; ++y) {
            for (int dx = -1; dx <= 1; ++dx) inked += qGray(image.pixel(x + dx, y)) < 250 ? 1 : 0;
        }
        // At 100 dpi the edge is about 200 pixels tall, so an outline puts well over 100 dark
        // pixels there, and no outline puts none.
        EXPECT_EQ(inked > 100, outlines) << inked;
    }
}

// What Qt itself says on stderr, caught for the tests that expect it to say nothing.
std::vector<std::string> qt_messages;
// Keeps each message's text instead of printing it, so a test can require that Qt said nothing.
void KeepQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    qt_messages.push_back(text.toStdString());
}

// Each case must fail with exit code 1 and write every listed part to err.
TEST_F(CommandFixture, Errors) {
    struct Case {
        const char* layout;
        int position;
        const char* file;
        std::vector<std::string> message;  // parts of it
    } cases[] = {
        // The window's text, and the file the command line looked for.
        {"No such layout",
         1,
         "x.png",
         {"Unknown Error [Reportfile not found]", "/labels/No such layout.qr2"}},
        {"Zip disk", 16, "x.png", {"Position 16 is not on the sheet (1 to 15)"}},
        {"File list page", 2, "x.png", {"position 2 is not on it"}},
        {"Zip disk", 1, "no/such/dir/x.png", {"Cannot write", "no/such/dir/x.png"}},
        {"Zip disk", 1, "no/such/dir/x.pdf", {"Cannot write", "no/such/dir/x.pdf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ostringstream err;
        LabelJob job = Job(c.layout, LabelJob::Output::kPng, c.file);
        if (std::string(c.file).ends_with(".pdf")) job.output = LabelJob::Output::kPdf;
        job.position = c.position;
        job.dpi = 50;
        qt_messages.clear();
        // The previous handler is put back right after the run, so only messages from this job are
        // caught.
        const QtMessageHandler before = qInstallMessageHandler(KeepQtMessage);
        EXPECT_EQ(RunLabelJob(job, data, err), 1) << c.layout;
        qInstallMessageHandler(before);
        for (const std::string& part : c.message) {
            EXPECT_NE(err.str().find(part), std::string::npos) << err.str();
        }
        EXPECT_EQ(qt_messages, std::vector<std::string>{});  // nothing is painted in vain
    }
}

// A layout edited by hand can leave an element blank or the label off the sheet: each says so,
// and where nothing useful would be printed the command fails without writing.
TEST_F(CommandFixture, LayoutMistakesAreReported) {
    // The Zip layout is dumped to text once. Each case replaces one string in it, compiles the
    // result as Edited.qr2 and prints it.
    std::ostringstream source, dump_err;
    ASSERT_EQ(LayoutDump((dir / "labels" / "Zip disk.qr2").string(), source, dump_err), 0);
    struct Case {
        const char* name;
        std::string from, to;
        int position;
        int code;
        std::vector<std::string> message;  // parts of it
    } cases[] = {
        {"misspelt field", "\"DISKNAME\"", "\"DISKNAEM\"", 1, 0, {"warning:", "DISKNAEM"}},
        {"broken expression",
         "\"UPDATEDATE\"",
         "\"UPDATEDATE +\"",
         1,
         0,
         {"warning:", "UPDATEDATE +"}},
        {"no BAND1", "\"BAND1\"", "\"BAND2\"", 4, 1, {"BAND1", "position 4"}},
        {"off the page", "\"rowPitch\": 50.8", "\"rowPitch\": 508", 15, 1, {"off the page"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = source.str();
        const size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        const std::string src = (dir / "edited.json").string();
        std::ofstream(src) << text;
        std::ostringstream err;
        ASSERT_EQ(LayoutCompile(src, (dir / "labels" / "Edited.qr2").string(), err), 0)
            << err.str();
        LabelJob job = Job("Edited", LabelJob::Output::kPng, "edited.png");
        job.position = c.position;
        job.dpi = 50;
        // An output left by an earlier case is removed, so exists() reflects this run alone.
        std::filesystem::remove(job.path);
        EXPECT_EQ(RunLabelJob(job, data, err), c.code) << err.str();
        for (const std::string& part : c.message) {
            EXPECT_NE(err.str().find(part), std::string::npos) << err.str();
        }
        // Warnings still exit with 0 and write the file; errors exit with 1 and write nothing.
        EXPECT_EQ(std::filesystem::exists(job.path), c.code == 0);
    }
}

TEST_F(CommandFixture, LayoutCompileAndDump) {
    const std::string qr2 = (dir / "labels" / "Zip disk.qr2").string();
    std::ostringstream out, err;
    ASSERT_EQ(LayoutDump(qr2, out, err), 0) << err.str();
    const std::string src = (dir / "zip.json").string();
    std::ofstream(src) << out.str();
    const std::string back = (dir / "zip.qr2").string();
    // Dumping and compiling again must give back the original file byte for byte.
    ASSERT_EQ(LayoutCompile(src, back, err), 0) << err.str();
    std::string a, b;
    ASSERT_TRUE(ReadFileBytes(qr2, &a));
    ASSERT_TRUE(ReadFileBytes(back, &b));
    EXPECT_EQ(a, b);

    // Writing through a new ofstream replaces the file; an unknown record kind must make the
    // compile fail with its own message.
    std::ofstream(src) << "{\"records\": [{\"record\": \"nope\"}]}";
    std::ostringstream err2;
    EXPECT_EQ(LayoutCompile(src, back, err2), 1);
    EXPECT_NE(err2.str().find("unknown record"), std::string::npos);
    // A missing file and a file that is not a layout must both make the dump fail, the latter
    // reporting a bad version.
    EXPECT_EQ(LayoutDump((dir / "missing.qr2").string(), out, err2), 1);
    std::ofstream(src) << "not a layout";
    std::ostringstream err3;
    EXPECT_EQ(LayoutDump(src, out, err3), 1);
    EXPECT_NE(err3.str().find("bad version"), std::string::npos);
}

}  // namespace
}  // namespace zenolt::labels
