#pragma once
// The report object a layout is loaded into and the renderer runs: page setup, bands and their
// elements with every length in tenths of a millimetre (the native unit). A run never changes
// it: what a run moves and counts is a ReportRun, handed to the band handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "labels/LayoutRecords.h"

namespace zenolt::labels {

class TReportBand;

// The state of one run of a report that band handlers see. Tenths of a millimetre; every length
// of a run is in the native unit, whatever unit the layout was written in.
struct ReportRun {
    int32_t CurrentX = 0;  // where the next band goes
    int32_t CurrentY = 0;
    int page_number = 0;   // of the page being drawn, from 1
    int detail_count = 0;  // records of the report's data set printed so far
};

// Called before a band prints with the band, the run and its print flag; may move the run's
// CurrentX/CurrentY.
using BandHandler = std::function<void(const TReportBand& band, ReportRun& run, bool& print_band)>;

enum class PictureKind { kNone, kBitmap, kIcon, kJpeg, kWmf, kEmf };

struct ReportPage {
    // Tenths of a millimetre.
    double bottom_margin = 127, length = 2794, top_margin = 127, width = 2159, left_margin = 127,
           right_margin = 127, column_space = 0;
    int columns = 1;
    uint8_t orientation = 0;
    uint8_t paper_size = 1;
    bool ruler = false;
};

class TReportElement {
public:
    LayoutElement layout;  // the record as read (lengths in the record's unit)
    double left = 0, top = 0, width = 0, height = 0;  // tenths of a millimetre
    TReportBand* band = nullptr;  // nullptr: on the report itself or on no band; never printed
    PictureKind picture_kind = PictureKind::kNone;
    std::string picture;        // picture file bytes (pictures only)
    std::string picture_path;   // where the picture was found
    std::string data_set_name;  // resolved name of the bound data set; empty = none
};

class TReportBand {
public:
    LayoutBand layout;
    std::string name;
    double height = 0, width = 0;  // tenths of a millimetre
    TReportBand* child = nullptr;
    TReportBand* parent = nullptr;
    TReportBand* footer = nullptr;
    TReportBand* header = nullptr;
    TReportBand* master = nullptr;
    std::vector<TReportElement*> elements;
    BandHandler BeforePrint;
    std::function<void(const TReportBand&)> AfterPrint;

    BandType Type() const { return layout.band_type; }
};

class TLabelReport {
public:
    TLabelReport() = default;
    TLabelReport(const TLabelReport&) = delete;
    TLabelReport& operator=(const TLabelReport&) = delete;

    // Settings before any layout is loaded: Letter portrait, 12.7 mm margins, millimetres,
    // zoom 100, Arial -13, first-page header and last-page footer, data set Disks.
    ReportPage page;
    Units units = Units::kMM;
    int zoom = 100;
    uint8_t options = kOptionFirstPageHeader | kOptionLastPageFooter;
    bool print_if_empty = false;
    LayoutFont font;
    LayoutFrame frame;
    std::string title;
    std::string data_set_name = "Disks";
    int copies = 1;
    bool duplex = false;
    uint8_t output_bin = 0;
    std::string printer_name;  // from a printer-selection record, when the loader applies it
    // The printer calibration, tenths of a millimetre added to every place on the page (right
    // and down); set by whoever prints, never read from or written to a layout.
    double calibration_x = 0, calibration_y = 0;
    bool snap_to_grid = true;
    bool show_progress = false;
    std::vector<std::string> description;

    std::vector<std::unique_ptr<TReportBand>> bands;
    std::vector<std::unique_ptr<TReportElement>> elements;

    void Clear();
    TReportBand* FindBand(const std::string& name) const;  // without regard to case
    TReportBand* FindBandNum(uint16_t band_num) const;
    bool NameTaken(const std::string& name) const;

    // Page length and width as applied: from the paper size unless it is Custom, swapped for
    // landscape. Tenths of a millimetre.
    double PageWidth() const;
    double PageLength() const;

    // A length of the layout in the given unit, in tenths of a millimetre. Pixels use the fixed
    // 96-dpi reference and the zoom; a character cell counts as a tenth of an inch.
    static double ToNative(double value, Units units, int zoom);
    static double FromNative(double value, Units units, int zoom);
};

// Paper size in tenths of a millimetre (portrait), by the layout's paper-size ordinal; Letter for
// Default and unknown values.
void PaperSizeNative(uint8_t paper_size, double* width, double* length);

}  // namespace zenolt::labels
