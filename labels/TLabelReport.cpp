/*
 * Looks up the report's bands and elements by name or number, and empties the report. It also
 * converts between the layout's units and tenths of a millimetre, and gives the page size as
 * applied from the paper-size table and orientation.
 */
#include "labels/TLabelReport.h"

#include "platform/Text.h"

namespace zenolt::labels {

void TLabelReport::Clear() {
    // Cross-links are dropped before the bands go, and elements are cleared too, so no element
    // keeps a pointer to a destroyed band.
    for (auto& band : bands) {
        band->child = band->parent = band->footer = band->header = band->master = nullptr;
    }
    bands.clear();
    elements.clear();
}

TReportBand* TLabelReport::FindBand(const std::string& name) const {
    for (const auto& band : bands) {
        // The first match wins when names differ only in ASCII case.
        if (EqualsIgnoringAsciiCase(band->name, name)) return band.get();
    }
    return nullptr;
}

TReportBand* TLabelReport::FindBandNum(uint16_t band_num) const {
    for (const auto& band : bands) {
        // With duplicate band numbers the first band in load order is returned.
        if (band->layout.band_num == band_num) return band.get();
    }
    return nullptr;
}

bool TLabelReport::NameTaken(const std::string& name) const {
    if (name.empty()) return false;
    if (FindBand(name)) return true;
    for (const auto& e : elements) {
        if (EqualsIgnoringAsciiCase(e->layout.name, name)) return true;
    }
    return false;
}

void PaperSizeNative(uint8_t paper_size, double* width, double* length) {
    // Width x length in tenths of a millimetre, by ordinal from Default (0) to ESheet (26).
    static const double kSizes[27][2] = {
        {2159, 2794}, {2159, 2794}, {2159, 2794}, {2794, 4318}, {4318, 2794}, {2159, 3556},
        {1397, 2159}, {1842, 2667}, {2970, 4200}, {2100, 2970}, {2100, 2970}, {1480, 2100},
        {2500, 3530}, {1820, 2570}, {2159, 3302}, {2150, 2750}, {2540, 3556}, {2794, 4318},
        {2159, 2794}, {984, 2254},  {1048, 2413}, {1143, 2635}, {1207, 2794}, {1270, 2921},
        {4318, 5588}, {5588, 8636}, {8636, 11176}};
    // Ordinals 27 and above fall back to entry 1.
    const int i = paper_size < 27 ? paper_size : 1;
    *width = kSizes[i][0];
    *length = kSizes[i][1];
}

double TLabelReport::PageWidth() const {
    double w = page.width, l = page.length;
    if (page.paper_size != kPaperCustom) PaperSizeNative(page.paper_size, &w, &l);
    // Orientation 1 swaps the two: a custom page 1000 wide and 2000 long reports width 2000 in
    // landscape.
    return page.orientation == 1 ? l : w;
}

double TLabelReport::PageLength() const {
    double w = page.width, l = page.length;
    if (page.paper_size != kPaperCustom) PaperSizeNative(page.paper_size, &w, &l);
    return page.orientation == 1 ? w : l;
}

double TLabelReport::ToNative(double value, Units units, int zoom) {
    switch (units) {
        case Units::kMM:
            return value * 10;
        case Units::kInches:
            return value * 254;
        case Units::kPixels:
            // A zoom of 0 or below counts as 100; 96 pixels at zoom 100 give 254 (one inch), and
            // at zoom 200 they give 127.
            return value * 254 / 96 / (zoom > 0 ? zoom : 100) * 100;
        case Units::kCharacters:
            return value * 25.4;
        case Units::kNative:
            return value;
    }
    return value;
}

double TLabelReport::FromNative(double value, Units units, int zoom) {
    switch (units) {
        case Units::kMM:
            return value * 0.1;
        case Units::kInches:
            return value / 254;
        case Units::kPixels:
            // The inverse of ToNative's pixel case: 254 at zoom 100 gives back 96.
            return value / (254.0 / 96) * (zoom > 0 ? zoom : 100) * 0.01;
        case Units::kCharacters:
            return value / 25.4;
        case Units::kNative:
            return value;
    }
    return value;
}

}  // namespace zenolt::labels
