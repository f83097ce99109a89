/*
 * Loads a layout with TLayoutLoader and reduces it to a LayoutSummary. The label size comes from
 * one band, and the sheet's columns and rows come from the sheet geometry the loader passes to a
 * callback. PaperName and Millimetres build the paper text.
 */
#include "labels/LayoutSummary.h"

#include <cmath>
#include <cstdio>

#include "labels/LabelSheet.h"
#include "labels/TLabelReport.h"
#include "labels/TLayoutLoader.h"

namespace zenolt::labels {

const char* PaperName(unsigned paper_size) {
    static const char* const kNames[] = {
        "Default",   "Letter", "LetterSmall", "Tabloid",    "Ledger", "Legal",  "Statement",
        "Executive", "A3",     "A4",          "A4Small",    "A5",     "B4",     "B5",
        "Folio",     "Quarto", "Paper10X14",  "Paper11X17", "Note",   "Env9",   "Env10",
        "Env11",     "Env12",  "Env14",       "CSheet",     "DSheet", "ESheet", "Custom"};
    // Values past the table's last entry, "Custom", read as "Letter".
    return paper_size < std::size(kNames) ? kNames[paper_size] : "Letter";
}

std::string Millimetres(double mm) {
    char text[32];
    // Lengths are kept to a hundredth of a millimetre; trailing zeros say nothing.
    std::snprintf(text, sizeof text, "%.2f", std::round(mm * 100) / 100);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

bool SummarizeLayout(const std::string& path, LayoutSummary* summary, std::string* error) {
    TLabelReport report;
    TLayoutLoader loader;
    LabelSheetGeometry geometry;
    loader.Report = &report;
    // The callback fills geometry while LoadReport reads the report record, so Columns and Rows
    // hold only after that call.
    loader.OnLoadReport = [&geometry](std::istream& s) { LayoutLoader1LoadReport(s, &geometry); };
    if (!loader.LoadReport(path)) {
        *error = loader.LastMessage();
        return false;
    }
    const TReportBand* band = report.FindBand("BAND1");
    if (!band && !report.bands.empty()) band = report.bands.front().get();
    // Lengths are kept in tenths of a millimetre, hence the division by 10; a report with no band
    // gives 0 x 0.
    summary->label_width_mm = band ? band->width / 10 : 0;
    summary->label_height_mm = band ? band->height / 10 : 0;
    // A count below 1 reads as 1.
    summary->columns = std::max(1, geometry.Columns);
    summary->rows = std::max(1, geometry.Rows);
    summary->paper = PaperName(report.page.paper_size);
    if (report.page.paper_size == kPaperCustom) {
        summary->paper += " " + Millimetres(report.PageWidth() / 10) + " x " +
                          Millimetres(report.PageLength() / 10) + " mm";
    }
    return true;
}

}  // namespace zenolt::labels
