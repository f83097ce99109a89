/*
 * Reads and writes the sheet geometry a layout carries, and turns a label number into its place on
 * the sheet. DecodeSheet and EncodeSheet convert between the 16- and 24-byte blocks, and the
 * loader handler clamps what it reads into the geometry used by everything after it. Band1Position
 * maps a picker button to a label number, column and row, then to tenths of a millimetre;
 * ButtonForLabel is its inverse. SheetPlaces and AttachBand1Handler both go through Band1Position,
 * so outlines and printed labels share the same arithmetic. Offset parsing and the
 * case-insensitive layout lookup sit alongside.
 */
#include "labels/LabelSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "labels/LayoutSummary.h"
#include "platform/Coding.h"
#include "platform/Text.h"

namespace zenolt::labels {

// A 24-byte block passes only if it re-encodes to the same bytes, meaning its pitches are not
// whole millimetres: 50.8 mm stores 51 and 50800, whereas a 70 mm pitch would have been written
// short.
bool IsSheetBlock(const std::string& block) {
    if (block.size() == 16) return true;
    if (block.size() != 24) return false;
    // The long form only where its exact pitches round to the short form's.
    const LabelSheetGeometry g = DecodeSheet(block);
    return g.ColumnPitch == RoundHalfEven(g.ColumnPitchUm / 1000.0) &&
           g.RowPitch == RoundHalfEven(g.RowPitchUm / 1000.0) &&
           EncodeSheet(g.Columns, g.Rows, g.ColumnPitchMm(), g.RowPitchMm()) == block;
}

// A block under 16 bytes yields all zeros; 16 to 23 bytes fill only the first four fields.
LabelSheetGeometry DecodeSheet(const std::string& block) {
    LabelSheetGeometry g;
    const auto* b = reinterpret_cast<const uint8_t*>(block.data());
    if (block.size() < 16) return g;
    g.Columns = int32_t(DecodeLE32(b));
    g.Rows = int32_t(DecodeLE32(b + 4));
    g.ColumnPitch = int32_t(DecodeLE32(b + 8));
    g.RowPitch = int32_t(DecodeLE32(b + 12));
    if (block.size() >= 24) {
        g.ColumnPitchUm = int32_t(DecodeLE32(b + 16));
        g.RowPitchUm = int32_t(DecodeLE32(b + 20));
    }
    return g;
}

std::string EncodeSheet(int32_t columns, int32_t rows, double column_pitch_mm,
                        double row_pitch_mm) {
    const int32_t cu = RoundHalfEven(column_pitch_mm * 1000),
                  ru = RoundHalfEven(row_pitch_mm * 1000);
    // Both pitches whole, such as 70 and 37 mm, give the short form.
    const bool whole = cu % 1000 == 0 && ru % 1000 == 0;
    std::string block(whole ? 16 : 24, '\0');
    auto* p = reinterpret_cast<uint8_t*>(block.data());
    EncodeLE32(p, uint32_t(columns));
    EncodeLE32(p + 4, uint32_t(rows));
    // The whole-millimetre field rounds half to even: 50.8 gives 51, 50.5 gives 50.
    EncodeLE32(p + 8, uint32_t(RoundHalfEven(cu / 1000.0)));
    EncodeLE32(p + 12, uint32_t(RoundHalfEven(ru / 1000.0)));
    if (!whole) {
        EncodeLE32(p + 16, uint32_t(cu));
        EncodeLE32(p + 20, uint32_t(ru));
    }
    return block;
}

void LayoutLoader1LoadReport(std::istream& stream, LabelSheetGeometry* geometry) {
    std::string block(24, '\0');
    stream.read(block.data(), 24);
    // Fewer than 16 bytes leave geometry unchanged; 16 to 23 bytes are read as the short form.
    if (stream.gcount() < 16) return;
    block.resize(size_t(stream.gcount()) >= 24 ? 24 : 16);
    const LabelSheetGeometry g = DecodeSheet(block);
    // Negative counts become 0 as well as large ones being capped.
    geometry->Columns = std::clamp(g.Columns, 0, kMaxSheetColumns);
    geometry->Rows = std::clamp(g.Rows, 0, kMaxSheetRows);
    geometry->ColumnPitch = g.ColumnPitch;
    geometry->RowPitch = g.RowPitch;
    // Exact pitches only where they agree with the whole millimetres beside them.
    const bool exact = block.size() == 24 &&
                       g.ColumnPitch == RoundHalfEven(g.ColumnPitchUm / 1000.0) &&
                       g.RowPitch == RoundHalfEven(g.RowPitchUm / 1000.0);
    // Zero tells ColumnPitchMm and Band1Position to fall back on the whole millimetres.
    geometry->ColumnPitchUm = exact ? g.ColumnPitchUm : 0;
    geometry->RowPitchUm = exact ? g.RowPitchUm : 0;
}

bool ParseLabelOffset(std::string_view text, LabelOffset* offset) {
    // Split at the first comma; a second comma stays in the Y part and fails its parse.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    double v[2];
    const std::string_view parts[2] = {text.substr(0, comma), text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        std::string part(parts[i]);
        // Only spaces are trimmed; an empty or all-space part is refused.
        const size_t first = part.find_first_not_of(' ');
        const size_t last = part.find_last_not_of(' ');
        if (first == std::string::npos) return false;
        part = part.substr(first, last - first + 1);
        char* end = nullptr;
        v[i] = std::strtod(part.c_str(), &end);
        // The whole trimmed part must be consumed, and NaN, infinity or anything past 50 mm either
        // way is refused; offset is written only after both parts pass, so a failure leaves it
        // untouched.
        if (end != part.c_str() + part.size() || !std::isfinite(v[i]) ||
            std::fabs(v[i]) > kMaxLabelOffsetMm) {
            return false;
        }
    }
    offset->x_mm = v[0];
    offset->y_mm = v[1];
    return true;
}

std::string FormatLabelOffset(const LabelOffset& offset) {
    return Millimetres(offset.x_mm) + "," + Millimetres(offset.y_mm);
}

int32_t RoundHalfEven(double value) {
    // Non-finite input gives 0 and large values are clamped to the int32 range before rounding, so
    // 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(value)) return 0;
    value = std::clamp(value, double(INT32_MIN), double(INT32_MAX));
    return int32_t(std::nearbyint(value));  // the default rounding mode is to nearest even
}

namespace {
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

// Buttons run down each column: with 3 columns and 24 buttons there are 8 rows, and button 9 is
// row 1, column 1 from 0, giving label t = 1 * 3 + 1 + 1 = 5, then column 2, row 2.
LabelPosition Band1Position(int buttons, int columns, int selected, double left_margin,
                            double top_margin, const LabelSheetGeometry& geometry) {
    LabelPosition p;
    const int c = columns;
    const int r = c > 0 ? buttons / c : 0;
    // Without columns, rows or a valid button, the label stays number 1 at the margins.
    if (c > 0 && r > 0 && selected >= 0) {
        p.t = (selected % r) * c + selected / r + 1;
        p.column = p.t % c == 0 ? c : p.t % c;
        // A t that is a multiple of c is the last column of row t / c.
        p.row = p.t / c + 1 - (p.t % c == 0 ? 1 : 0);
    }
    // Whole millimetres as before; an exact pitch is placed to the nearest tenth of a millimetre.
    const auto step = [](int index, int32_t mm, int32_t um) {
        // An exact pitch goes through micrometres: index 2 at 50800 um gives 1016 tenths. A whole
        // pitch is index * mm * 10. Working in int64 keeps the product from overflowing before
        // Clamp32.
        return um ? int64_t(RoundHalfEven(double(index) * um / 100.0)) : int64_t(index) * mm * 10;
    };
    p.current_x = Clamp32(int64_t(RoundHalfEven(left_margin)) +
                          step(p.column - 1, geometry.ColumnPitch, geometry.ColumnPitchUm));
    p.current_y = Clamp32(int64_t(RoundHalfEven(top_margin)) +
                          step(p.row - 1, geometry.RowPitch, geometry.RowPitchUm));
    return p;
}

std::vector<LabelPlace> SheetPlaces(const TLabelReport& report,
                                    const LabelSheetGeometry& geometry) {
    const TReportBand* band = report.FindBand("BAND1");
    if (!band && !report.bands.empty()) band = report.bands.front().get();
    if (!band) return {};
    // Negative counts count as 0, so such a layout gets the single place.
    const int labels = std::max(0, geometry.Columns) * std::max(0, geometry.Rows);
    if (labels < 2) {
        return {{report.page.left_margin, report.page.top_margin, band->width, band->height}};
    }
    std::vector<LabelPlace> places;
    for (int t = 1; t <= labels; ++t) {
        const LabelPosition p = Band1Position(
            labels, geometry.Columns, ButtonForLabel(t, geometry.Columns, geometry.Rows),
            report.page.left_margin, report.page.top_margin, geometry);
        places.push_back({double(p.current_x), double(p.current_y), band->width, band->height});
    }
    return places;
}

int ButtonForLabel(int t, int columns, int rows) {
    if (columns <= 0 || rows <= 0 || t < 1 || t > columns * rows) return 0;
    const int column = (t - 1) % columns;  // from 0
    const int row = (t - 1) / columns;
    return column * rows + row;
}

// The handler keeps a reference to report.page, so the report must outlive the band's use of it;
// the geometry and button are copied in.
bool AttachBand1Handler(TLabelReport& report, const LabelSheetGeometry& geometry, int selected) {
    TReportBand* band = report.FindBand("BAND1");
    if (!band) return false;
    const int columns = geometry.Columns;
    const int buttons = geometry.Columns * geometry.Rows;
    const ReportPage& page = report.page;
    band->BeforePrint = [&page, geometry, columns, buttons, selected](
                            const TReportBand&, ReportRun& run, bool& print_band) {
        const LabelPosition p =
            Band1Position(buttons, columns, selected, page.left_margin, page.top_margin, geometry);
        run.CurrentX = p.current_x;
        run.CurrentY = p.current_y;
        print_band = true;
    };
    return true;
}

std::string LayoutPathFor(const std::string& labels_dir, const std::string& display_name) {
    const std::string path = std::string(CutUtf8ToChars(labels_dir + display_name + ".qr2", 255));
    std::error_code ec;
    // The exact spelling is tried first; the error_code overloads make a failed check or
    // unreadable folder give false or an empty walk rather than throw.
    if (std::filesystem::exists(path, ec)) return path;
    const std::filesystem::path p(path);
    const std::string wanted = p.filename().string();
    for (const auto& entry :
         std::filesystem::directory_iterator(p.parent_path().empty() ? "." : p.parent_path(), ec)) {
        if (EqualsIgnoringAsciiCase(entry.path().filename().string(), wanted)) {
            // The caller's folder is kept, with the file name spelled as on disk.
            return (p.parent_path() / entry.path().filename()).string();
        }
    }
    // Without a match the built path is returned unchanged.
    return path;
}

}  // namespace zenolt::labels
