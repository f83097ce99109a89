/*
 * Draws a report onto Qt paint devices: a PDF file, PNG images, a printer, or QPictures recorded
 * for later playback. RunOf wraps one ReportRenderer run as a DrawPages callback. The Draw*
 * functions each set up a page target and a DeviceMapping at their resolution, call that callback,
 * and then check the target. PagedDeviceTarget keeps one painter for all pages of a device.
 * PictureTarget records each page into RecordedPages, which can be saved to a file, loaded back,
 * and played onto any paged device.
 */
#include "labels/ReportOutput.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>

#include "labels/LabelSheet.h"

namespace zenolt::labels {

namespace {

QPageSize PageSizeOf(double width_mm, double height_mm) {
    return QPageSize(QSizeF(width_mm, height_mm), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

void SetPaper(QPagedPaintDevice* device, double width_mm, double height_mm) {
    // Zero margins put the drawing origin at the paper's corner.
    device->setPageLayout(QPageLayout(PageSizeOf(width_mm, height_mm), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

}  // namespace

PagedDeviceTarget::~PagedDeviceTarget() {
    // Ending the painter completes the device's output; for a PDF writer, the file is finished
    // here.
    if (painter_) painter_->end();
}

QPainter* PagedDeviceTarget::BeginPage() {
    if (!painter_) {
        painter_ = std::make_unique<QPainter>();
        // A failed begin is only recorded in ok_, and the painter is still returned. Callers check
        // ok() once drawing is done.
        if (!painter_->begin(device_)) ok_ = false;
    } else {
        // Only the second and later pages start a new device page.
        device_->newPage();
    }
    painter_->setRenderHint(QPainter::Antialiasing, true);
    return painter_.get();
}

// Ending here keeps the last page if the renderer never ended it.
PictureTarget::~PictureTarget() { EndPage(); }

QPainter* PictureTarget::BeginPage() {
    picture_ = std::make_unique<QPicture>();
    painter_ = std::make_unique<QPainter>(picture_.get());
    painter_->setRenderHint(QPainter::Antialiasing, true);
    return painter_.get();
}

void PictureTarget::EndPage() {
    if (!painter_) return;
    // The painter is ended before the picture is copied, so the recording is complete.
    painter_->end();
    painter_.reset();
    pages_->pages.push_back(*picture_);
    picture_.reset();
}

bool RecordedPages::Save(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QDataStream out(&file);
    // The file holds an 8-byte mark, the page width and height in mm, a page count, and each page
    // as its size followed by its QPicture data.
    out.writeRawData("ZNLPAGE1", 8);
    out << width_mm << height_mm << quint32(pages.size());
    for (const QPicture& p : pages) {
        out << quint32(p.size());
        out.writeRawData(p.data(), int(p.size()));
    }
    return out.status() == QDataStream::Ok && file.flush();
}

bool RecordedPages::Load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QDataStream in(&file);
    char magic[8];
    if (in.readRawData(magic, 8) != 8 || std::string(magic, 8) != "ZNLPAGE1") return false;
    quint32 count = 0;
    double w = 0, h = 0;
    in >> w >> h >> count;
    // The negated comparisons also reject NaN sizes; more than 10000 pages is refused.
    if (in.status() != QDataStream::Ok || count > 10000 || !(w > 0) || !(h > 0)) return false;
    std::vector<QPicture> loaded;
    for (quint32 i = 0; i < count; ++i) {
        quint32 size = 0;
        in >> size;
        // A size larger than the whole file is refused before anything is allocated for it.
        if (in.status() != QDataStream::Ok || size > quint32(file.size())) return false;
        QByteArray data(int(size), '\0');
        if (in.readRawData(data.data(), int(size)) != int(size)) return false;
        QPicture picture;
        picture.setData(data.constData(), size);
        // Zero-size page data is allowed and stays an empty picture.
        if (picture.isNull() && size > 0) return false;
        loaded.push_back(picture);
    }
    width_mm = w;
    height_mm = h;
    // Pages go into a local vector first, so a failed load leaves this object unchanged.
    pages = std::move(loaded);
    return true;
}

bool RecordedPages::PlayTo(QPagedPaintDevice* device, double dpi_x, double dpi_y,
                           double offset_x_px, double offset_y_px) const {
    QPainter painter;
    if (!painter.begin(device)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i) device->newPage();
        painter.save();
        // The translation is applied before the scale, so the offset is in device pixels. The
        // scale then turns recording pixels into device pixels.
        painter.translate(-offset_x_px, -offset_y_px);
        painter.scale(dpi_x / kRecordDpi, dpi_y / kRecordDpi);
        painter.drawPicture(0, 0, pages[i]);
        painter.restore();
    }
    return painter.end();
}

bool RecordedPages::SavePdf(const QString& path) const {
    QPdfWriter writer(path);
    writer.setResolution(1200);
    SetPaper(&writer, width_mm, height_mm);
    return PlayTo(&writer, 1200, 1200, 0, 0);
}

Status RecordReport(const TLabelReport& report, const DataSetRegistry& data, RecordedPages* pages,
                    std::vector<std::string>* warnings) {
    pages->pages.clear();
    // Page lengths are in tenths of a millimetre; the recording holds millimetres.
    pages->width_mm = report.PageWidth() / 10;
    pages->height_mm = report.PageLength() / 10;
    ReportRenderer renderer(report, data);
    PictureTarget target(pages);
    const double dpi = RecordedPages::kRecordDpi;
    const Status s = renderer.Run(target, DeviceMapping::ForDpi(dpi, dpi));
    // The warnings are replaced, not appended to.
    if (warnings) *warnings = renderer.warnings();
    return s;
}

namespace {

void WriteWarnings(const std::vector<std::string>& warnings, std::ostream& err) {
    for (const std::string& w : warnings) err << "warning: " << w << "\n";
}

}  // namespace

namespace {

// One run of the report onto the target.
DrawPages RunOf(const TLabelReport& report, const DataSetRegistry& data) {
    return [&report, &data](PageTarget& target, const DeviceMapping& map,
                            std::vector<std::string>* warnings) {
        ReportRenderer renderer(report, data);
        const Status s = renderer.Run(target, map);
        if (warnings) {
            // Warnings are appended here, which is why the public entry points clear the vector
            // first.
            warnings->insert(warnings->end(), renderer.warnings().begin(),
                             renderer.warnings().end());
        }
        return s;
    };
}

Status DrawToImages(const TLabelReport& report, double dpi, const DrawPages& draw,
                    std::vector<QImage>* pages, std::vector<std::string>* warnings) {
    const DeviceMapping map = DeviceMapping::ForDpi(dpi, dpi);
    const double pixels = double(map.W(report.PageWidth())) * map.H(report.PageLength());
    // The limit is on the total pixel count. For example, an A4 page at 2400 dpi is about 19843 x
    // 28063, around 557 million pixels, and is refused, while at 600 dpi it is about 35 million. A
    // zero or NaN size is refused too.
    if (!(pixels > 0) || pixels > 400e6) {
        return Status::InvalidArgument("The page is too large for an image at this resolution");
    }
    ImagePageTarget target(map.W(report.PageWidth()), map.H(report.PageLength()), dpi);
    const Status s = draw(target, map, warnings);
    *pages = target.pages();
    return s;
}

}  // namespace

Status RenderReportToImages(const TLabelReport& report, const DataSetRegistry& data, double dpi,
                            std::vector<QImage>* pages, std::vector<std::string>* warnings) {
    if (warnings) warnings->clear();
    return DrawToImages(report, dpi, RunOf(report, data), pages, warnings);
}

int DrawToPdf(const TLabelReport& report, const std::string& path, const DrawPages& draw,
              std::ostream& err) {
    QPdfWriter writer(QString::fromStdString(path));
    const int dpi = 1200;
    writer.setResolution(dpi);
    writer.setCreator("Zenolt");
    SetPaper(&writer, report.PageWidth() / 10, report.PageLength() / 10);
    Status s;
    {
        PagedDeviceTarget target(&writer);
        std::vector<std::string> warnings;
        s = draw(target, DeviceMapping::ForDpi(dpi, dpi), &warnings);
        // A device that would not begin turns an otherwise good run into a write error.
        if (s.ok() && !target.ok()) s = Status::IoError("Cannot write " + path);
        WriteWarnings(warnings, err);
    }
    if (!s.ok()) {
        err << s.message() << "\n";
        return 1;
    }
    // Returns an exit code: 0 on success, 1 after writing the message to err.
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        err << "Cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

int RenderReportToPdf(const TLabelReport& report, const DataSetRegistry& data,
                      const std::string& path, std::ostream& err) {
    return DrawToPdf(report, path, RunOf(report, data), err);
}

int DrawToPng(const TLabelReport& report, const std::string& path, double dpi,
              const DrawPages& draw, std::ostream& err) {
    // The negated range test also rejects a NaN resolution.
    if (!(dpi >= 10 && dpi <= 2400)) {
        err << "The resolution must be between 10 and 2400 dpi\n";
        return 1;
    }
    std::vector<QImage> pages;
    std::vector<std::string> warnings;
    const Status s = DrawToImages(report, dpi, draw, &pages, &warnings);
    WriteWarnings(warnings, err);
    if (!s.ok()) {
        err << s.message() << "\n";
        return 1;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string name = path;
        // Page 1 uses the path as given, and later pages put "-N" before the extension. "out.png"
        // gives "out-2.png", and in "dir.v/out" the dot comes before the slash, so the result is
        // "dir.v/out-2".
        if (i > 0) {
            const size_t dot = path.find_last_of('.');
            const size_t slash = path.find_last_of('/');
            const std::string suffix = "-" + std::to_string(i + 1);
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
                name = path.substr(0, dot) + suffix + path.substr(dot);
            } else {
                name = path + suffix;
            }
        }
        // Writing stops at the first page that fails, and pages already saved stay on disk.
        if (!pages[i].save(QString::fromStdString(name), "PNG")) {
            err << "Cannot write " << name << "\n";
            return 1;
        }
    }
    return 0;
}

int RenderReportToPng(const TLabelReport& report, const DataSetRegistry& data,
                      const std::string& path, double dpi, std::ostream& err) {
    return DrawToPng(report, path, dpi, RunOf(report, data), err);
}

Status DrawToPrinter(QPrinter& printer, const DrawPages& draw, std::vector<std::string>* warnings) {
    if (!printer.isValid()) return Status::IoError("No printer is installed");
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const double dx = printer.logicalDpiX(), dy = printer.logicalDpiY();
    // The printing offset (unprintable margin) in tenths of a millimetre.
    const int32_t left = RoundHalfEven((page.left() - paper.left()) / dx * 254);
    const int32_t top = RoundHalfEven((page.top() - paper.top()) / dy * 254);
    PagedDeviceTarget target(&printer);
    Status s = draw(target, DeviceMapping::ForDpi(dx, dy, left, top), warnings);
    // A printer the painter could not begin reports as not ready even when the run itself
    // succeeded.
    if (s.ok() && !target.ok()) s = Status::IoError("Report printer not ready");
    return s;
}

Status PrintReport(const TLabelReport& report, const DataSetRegistry& data, QPrinter& printer,
                   std::vector<std::string>* warnings) {
    if (warnings) warnings->clear();
    return DrawToPrinter(printer, RunOf(report, data), warnings);
}

}  // namespace zenolt::labels
