#pragma once
// The label sheet a layout carries and the arithmetic that places one label on it.
//
// LabelSheetGeometry: the layout's user block, 16 bytes, four little-endian int32:
//   0 Columns, 4 Rows, 8 ColumnPitch (whole mm, left side to left side),
//   12 RowPitch (whole mm, top to top);
// a pitch that is not whole millimetres (inch-based stock: 50.8 mm) adds 8 bytes, kept by the
// program and read only by it (older readers take the first 16):
//   16 ColumnPitch, 20 RowPitch in micrometres.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "labels/TLabelReport.h"

namespace zenolt::labels {

struct LabelSheetGeometry {
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t ColumnPitch = 0;
    int32_t RowPitch = 0;
    int32_t ColumnPitchUm = 0;  // exact pitches from the longer block; 0: the whole mm
    int32_t RowPitchUm = 0;
    double ColumnPitchMm() const { return ColumnPitchUm ? ColumnPitchUm / 1000.0 : ColumnPitch; }
    double RowPitchMm() const { return RowPitchUm ? RowPitchUm / 1000.0 : RowPitch; }
};

// The user block's two forms (16 or 24 bytes) and their bytes; pitches in millimetres, kept to
// the micrometre. A whole-millimetre sheet is written in the short form.
bool IsSheetBlock(const std::string& block);
LabelSheetGeometry DecodeSheet(const std::string& block);
std::string EncodeSheet(int32_t columns, int32_t rows, double column_pitch_mm, double row_pitch_mm);

constexpr int32_t kMaxSheetColumns = 50;
constexpr int32_t kMaxSheetRows = 50;

// The user-block handler: reads 16 bytes into geometry; a shorter block leaves it unchanged.
// Columns and rows are clamped to 0..50 so a damaged file cannot ask for thousands of buttons.
void LayoutLoader1LoadReport(std::istream& stream, LabelSheetGeometry* geometry);

// Nearest integer, halves to the even neighbour.
int32_t RoundHalfEven(double value);

struct LabelPosition {
    int t = 1;              // label number, left to right and top to bottom, from 1
    int column = 1;         // from 1
    int row = 1;            // from 1
    int32_t current_x = 0;  // tenths of a millimetre
    int32_t current_y = 0;
};

// Band1BeforePrint's arithmetic: the position picker shows `buttons` buttons in `columns`
// columns, laid out column by column; `selected` is the chosen button (from 0).
LabelPosition Band1Position(int buttons, int columns, int selected, double left_margin,
                            double top_margin, const LabelSheetGeometry& geometry);

// The button that shows label number t (from 1) on a sheet of columns x rows.
int ButtonForLabel(int t, int columns, int rows);

// Attaches a BeforePrint handler to the band named "BAND1" that moves the run to the chosen
// label's place and prints the band. Returns false when the report has no such band.
bool AttachBand1Handler(TLabelReport& report, const LabelSheetGeometry& geometry, int selected);

// A label's place on the sheet, tenths of a millimetre from the paper's corner.
struct LabelPlace {
    double x = 0, y = 0, width = 0, height = 0;
};

// Every label place of the sheet, label 1 first (left to right, then top to bottom), each the
// size of the band "BAND1"; one place, where the band prints, for a layout of one label a sheet.
// Empty without a band.
std::vector<LabelPlace> SheetPlaces(const TLabelReport& report, const LabelSheetGeometry& geometry);

// The printer calibration: millimetres added to every label's place (right and down), for
// printers that feed sheets slightly off. Kept in the settings, not in a layout.
struct LabelOffset {
    double x_mm = 0, y_mm = 0;
};
constexpr double kMaxLabelOffsetMm = 50;

// "X,Y" in millimetres, each within +-50; false for anything else.
bool ParseLabelOffset(std::string_view text, LabelOffset* offset);
std::string FormatLabelOffset(const LabelOffset& offset);  // "1.5,-2"

// LabelsDir + display name + ".qr2", cut to 255 characters; an existing file whose name differs
// only in case is returned under its own spelling.
std::string LayoutPathFor(const std::string& labels_dir, const std::string& display_name);

}  // namespace zenolt::labels
