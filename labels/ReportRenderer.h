#pragma once
// The report engine: runs a TLabelReport over its data sets and draws every page with a
// QPainter, the same code for the printer, PDF, PNG and the preview's recorded pages.
//
// Device mapping, one per run: XFactor/YFactor = device pixels per inch / 254; a position v
// (tenths of a millimetre) lands at round((v - offset) * factor), a length at round(v * factor),
// rounding halves to even. "Screen" measures (the Pixels unit, a picture's natural size, the
// text size a rotated label is placed by) use the fixed 96-dpi reference.

#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "labels/DataSetRegistry.h"
#include "labels/TLabelReport.h"
#include "platform/Status.h"

namespace zenolt::labels {

struct DeviceMapping {
    double x_factor = 96.0 / 254;
    double y_factor = 96.0 / 254;
    int32_t left_offset = 0;  // tenths of a millimetre
    int32_t top_offset = 0;

    static DeviceMapping ForDpi(double dpi_x, double dpi_y, int32_t left_offset = 0,
                                int32_t top_offset = 0);
    int X(double v) const;
    int Y(double v) const;
    int W(double v) const;
    int H(double v) const;
};

// The mapping with the report's printer calibration added to every place.
DeviceMapping CalibratedMapping(DeviceMapping map, const TLabelReport& report);

// Where pages go: BeginPage gives the painter for the next page (device pixels, origin at the
// paper's printable top-left), EndPage finishes it.
class PageTarget {
public:
    virtual ~PageTarget() = default;
    virtual QPainter* BeginPage() = 0;
    virtual void EndPage() = 0;
};

// Pages as images: white, sized to the page at the mapping's resolution.
class ImagePageTarget : public PageTarget {
public:
    ImagePageTarget(int width_px, int height_px, double dpi);
    ~ImagePageTarget() override;
    QPainter* BeginPage() override;
    void EndPage() override;
    const std::vector<QImage>& pages() const { return pages_; }

private:
    int width_, height_;
    double dpi_;
    std::vector<QImage> pages_;
    QPainter* painter_ = nullptr;
};

// Draws a report without changing it: everything a run moves or counts (positions, page number,
// detail count, the column in use) lives in the run's own state (ReportRun and the renderer's
// private pass), and band handlers are given that state to move.
class ReportRenderer {
public:
    ReportRenderer(const TLabelReport& report, const DataSetRegistry& data);

    // Runs the report: "Report printer not ready" when a run of this report is active already;
    // the error of a data set that could not be walked, with the pages so far left unfinished.
    Status Run(PageTarget& target, const DeviceMapping& mapping);

    int pages() const { return pages_; }  // of the last run
    // What the last run left blank and why (a field its data set lacks, an expression that has
    // no value), each once.
    const std::vector<std::string>& warnings() const { return warnings_; }
    // The date text of system data and DATE() (default: today, "YYYY-MM-DD").
    std::string today;

    // Font family used for a layout's family ("Arial" and its kin to the Liberation fonts).
    static QString FamilyFor(const std::string& family);

private:
    const TLabelReport& report_;
    const DataSetRegistry& data_;
    int pages_ = 0;
    std::vector<std::string> warnings_;
};

}  // namespace zenolt::labels
