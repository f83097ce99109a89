#pragma once
// Running a report to the places pages go: a PDF file, PNG files, a printer, recorded pages.

#include <QPagedPaintDevice>
#include <QPicture>
#include <QRectF>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "labels/ReportRenderer.h"

class QPrinter;

namespace zenolt::labels {

// Pages on a paged device (PDF writer or printer): one painter, a new page per page.
class PagedDeviceTarget : public PageTarget {
public:
    explicit PagedDeviceTarget(QPagedPaintDevice* device) : device_(device) {}
    ~PagedDeviceTarget() override;
    QPainter* BeginPage() override;
    void EndPage() override {}
    bool ok() const { return ok_; }

private:
    QPagedPaintDevice* device_;
    std::unique_ptr<QPainter> painter_;
    bool ok_ = true;
};

// Pages recorded in a device-independent form, at kRecordDpi, for the preview.
struct RecordedPages {
    static constexpr double kRecordDpi = 600;
    double width_mm = 0, height_mm = 0;  // the paper
    std::vector<QPicture> pages;
    // The sheet's label places (mm), which the preview can outline; never printed or saved.
    std::vector<QRectF> outlines_mm;

    // A file of recorded pages: "ZNLPAGE1", width and height (doubles, mm), count, then each page
    // as a 32-bit length and its picture data (big-endian, QDataStream).
    bool Save(const QString& path) const;
    bool Load(const QString& path);
    // Plays the pages onto a paged device, scaled to its resolution; false when it cannot paint.
    bool PlayTo(QPagedPaintDevice* device, double dpi_x, double dpi_y, double offset_x_px,
                double offset_y_px) const;
    bool SavePdf(const QString& path) const;
};

class PictureTarget : public PageTarget {
public:
    explicit PictureTarget(RecordedPages* pages) : pages_(pages) {}
    ~PictureTarget() override;
    QPainter* BeginPage() override;
    void EndPage() override;

private:
    RecordedPages* pages_;
    std::unique_ptr<QPicture> picture_;
    std::unique_ptr<QPainter> painter_;
};

// What the run left blank goes to warnings when given (as with RenderReportToImages).
Status RecordReport(const TLabelReport& report, const DataSetRegistry& data, RecordedPages* pages,
                    std::vector<std::string>* warnings = nullptr);

// Draws an output's pages: runs of a report onto target with map, adding what they left blank
// to warnings.
using DrawPages = std::function<Status(PageTarget& target, const DeviceMapping& map,
                                       std::vector<std::string>* warnings)>;

// The outputs, on pages of the report's paper, drawn by draw (several labels on a sheet).
int DrawToPdf(const TLabelReport& report, const std::string& path, const DrawPages& draw,
              std::ostream& err);
int DrawToPng(const TLabelReport& report, const std::string& path, double dpi,
              const DrawPages& draw, std::ostream& err);
Status DrawToPrinter(QPrinter& printer, const DrawPages& draw, std::vector<std::string>* warnings);

// The command line's outputs. Each returns 0, or 1 with a message on err; what the run left
// blank is said on err as "warning: ..." lines.
int RenderReportToPdf(const TLabelReport& report, const DataSetRegistry& data,
                      const std::string& path, std::ostream& err);
// One PNG per page: path for the first, "name-2.png" and so on for the others.
int RenderReportToPng(const TLabelReport& report, const DataSetRegistry& data,
                      const std::string& path, double dpi, std::ostream& err);
// Renders the report into images at dpi (tests and the PNG output); what the run left blank
// goes to warnings when given.
Status RenderReportToImages(const TLabelReport& report, const DataSetRegistry& data, double dpi,
                            std::vector<QImage>* pages,
                            std::vector<std::string>* warnings = nullptr);

// Prints through the printer's own mapping (its resolution and printing offset).
Status PrintReport(const TLabelReport& report, const DataSetRegistry& data, QPrinter& printer,
                   std::vector<std::string>* warnings = nullptr);

}  // namespace zenolt::labels
