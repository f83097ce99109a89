// Sheet geometry and the label position arithmetic of the position picker.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "labels/LabelSheet.h"
#include "tests/catalog/TempTree.h"

namespace zenolt::labels {
namespace {

TEST(LabelSheet, PositionFromButton) {
    struct Case {
        int columns, rows, button;
        int t, column, row;
        int32_t x, y;
    } cases[] = {
        // 3 x 4: the third button of the first column is label 7, column 1, row 3.
        {3, 4, 2, 7, 1, 3, 127, 127 + 2 * 400},
        // 2 x 5: the top button of the second column is label 2.
        {2, 5, 5, 2, 2, 1, 127 + 700, 127},
        {2, 5, 9, 10, 2, 5, 127 + 700, 127 + 4 * 400},
        {1, 1, 0, 1, 1, 1, 127, 127},
        {3, 4, 11, 12, 3, 4, 127 + 2 * 700, 127 + 3 * 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " button " << c.button);
        LabelSheetGeometry g{c.columns, c.rows, 70, 40};
        const LabelPosition p = Band1Position(c.columns * c.rows, c.columns, c.button, 127, 127, g);
        EXPECT_EQ(p.t, c.t);
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.row, c.row);
        EXPECT_EQ(p.current_x, c.x);
        EXPECT_EQ(p.current_y, c.y);
        EXPECT_EQ(ButtonForLabel(c.t, c.columns, c.rows), c.button);
    }
}

// Inch-based stock keeps its pitch exact: the fifth row of 50.8 mm labels is 203.2 mm down, not
// 204 (51 mm pitch). Whole-millimetre sheets keep the 16-byte block older readers know.
TEST(LabelSheet, ExactPitchesSurviveTheBlock) {
    struct Case {
        double column_pitch, row_pitch;
        size_t block_size;
        int32_t x, y;  // label 15 of 3 x 5 (column 3, row 5), tenths of a mm from margins 0
    } cases[] = {
        {70, 51, 16, 1400, 2040},
        {66.675, 50.8, 24, 1334, 2032},  // 2 5/8 in: 133.35 mm rounds to even
        {69.85, 25.4, 24, 1397, 1016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column_pitch << " x " << c.row_pitch);
        const std::string block = EncodeSheet(3, 5, c.column_pitch, c.row_pitch);
        EXPECT_EQ(block.size(), c.block_size);
        EXPECT_TRUE(IsSheetBlock(block));
        std::istringstream stream(block);
        LabelSheetGeometry g;
        LayoutLoader1LoadReport(stream, &g);
        EXPECT_DOUBLE_EQ(g.ColumnPitchMm(), c.column_pitch);
        EXPECT_DOUBLE_EQ(g.RowPitchMm(), c.row_pitch);
        EXPECT_EQ(g.ColumnPitch, int32_t(std::lround(c.column_pitch)));  // what older readers see
        const LabelPosition p = Band1Position(15, 3, ButtonForLabel(15, 3, 5), 0, 0, g);
        EXPECT_EQ(p.current_x, c.x);
        EXPECT_EQ(p.current_y, c.y);
    }
    // A long block whose exact pitch disagrees with its whole millimetres is not trusted.
    std::string odd = EncodeSheet(3, 5, 50.8, 50.8);
    odd[8] = 99;
    std::istringstream stream(odd);
    LabelSheetGeometry g;
    LayoutLoader1LoadReport(stream, &g);
    EXPECT_EQ(g.ColumnPitchMm(), 99);
    EXPECT_FALSE(IsSheetBlock(odd));
}

TEST(LabelSheet, MarginsRoundHalfToEven) {
    const LabelSheetGeometry g{1, 1, 0, 0};
    struct Case {
        double margin;
        int32_t expected;
    } cases[] = {{126.5, 126}, {127.5, 128}, {127.4, 127}, {-0.5, 0}, {1e12, INT32_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(Band1Position(1, 1, 0, c.margin, c.margin, g).current_x, c.expected) << c.margin;
    }
}

TEST(LabelSheet, DegenerateGeometryDoesNotDivideByZero) {
    const LabelSheetGeometry g{0, 0, 70, 40};
    const LabelPosition p = Band1Position(0, 0, 0, 100, 100, g);
    EXPECT_EQ(p.column, 1);
    EXPECT_EQ(p.current_x, 100);
}

TEST(LabelSheet, Band1HandlerMovesTheRun) {
    TLabelReport report;
    report.page.left_margin = 50;
    report.page.top_margin = 60;
    auto band = std::make_unique<TReportBand>();
    band->name = "BAND1";
    report.bands.push_back(std::move(band));
    EXPECT_TRUE(AttachBand1Handler(report, {2, 5, 100, 50}, 5));
    bool print = false;
    ReportRun run;
    report.bands[0]->BeforePrint(*report.bands[0], run, print);
    EXPECT_TRUE(print);
    EXPECT_EQ(run.CurrentX, 1050);
    EXPECT_EQ(run.CurrentY, 60);
    report.bands[0]->name = "Other";
    EXPECT_FALSE(AttachBand1Handler(report, {2, 5, 100, 50}, 5));
}

TEST(LabelSheet, LayoutPathIgnoresCase) {
    TempTree tree;
    const std::filesystem::path dir = tree.Path("labels");
    tree.File("labels/CDLABEL.QR2", "x");
    const std::string labels = dir.string() + "/";
    EXPECT_EQ(LayoutPathFor(labels, "Cdlabel"), (dir / "CDLABEL.QR2").string());
    EXPECT_EQ(LayoutPathFor(labels, "none"), labels + "none.qr2");
    EXPECT_EQ(LayoutPathFor(labels, std::string(300, 'a')).size(), 255u);
}

}  // namespace
}  // namespace zenolt::labels
