/*
 * Runs one label job from the command line. RunLabelJob loads the layout with its messages routed
 * to err, reads the sheet geometry, and refuses a bad position, an off-page label or an unwritable
 * output before drawing. It then builds a DrawPages callback that renders each disk's report in
 * turn onto a HeldPage, and hands it to the PDF, PNG or printer output. HeldPage keeps one painter
 * open across several report runs, so consecutive disks share a sheet until their positions cross
 * to the next one.
 */
#include "labels/LabelCommand.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "labels/LabelSheet.h"
#include "labels/LayoutSummary.h"
#include "labels/ReportOutput.h"
#include "labels/RunPrinter.h"
#include "labels/TLayoutLoader.h"

namespace zenolt::labels {

namespace {

// Prints each loader message on the stream and records that one was shown; RunLabelJob counts any
// message as a failed load. Confirm always answers no, so a question never waits for input.
class StreamMessages : public MessageService {
public:
    explicit StreamMessages(std::ostream& out) : out_(out) {}
    void ShowMessage(const std::string&, const std::string& text, MessageKind) override {
        out_ << text << "\n";
        shown = true;
    }
    bool Confirm(const std::string&, const std::string&) override { return false; }
    bool shown = false;

private:
    std::ostream& out_;
};

// Keeps one page open across several runs of the report, so each disk's label lands on the same
// sheet; the sheet ends when the caller says.
// A sheet may show its label places first (--outlines), under the labels.
class HeldPage : public PageTarget {
public:
    // Holds references to target and outlines, so both must outlive it; the mapping is copied,
    // which lets it take the temporary from CalibratedMapping.
    HeldPage(PageTarget& target, const std::vector<LabelPlace>& outlines, const DeviceMapping& map)
        : target_(target), outlines_(outlines), map_(map) {}
    // A sheet still open when the object goes away still gets its EndPage.
    ~HeldPage() override { EndSheet(); }
    // Only the first call opens a page on the target; later report runs get the same painter and
    // draw onto that page. Outlines are painted before any label, so labels cover them.
    QPainter* BeginPage() override {
        if (!painter_) {
            painter_ = target_.BeginPage();
            if (painter_ && !outlines_.empty()) {
                painter_->save();
                QPen pen(QColor(160, 160, 160), 0, Qt::DashLine);
                painter_->setPen(pen);
                painter_->setBrush(Qt::NoBrush);
                for (const LabelPlace& p : outlines_) {
                    // One unit is taken off width and height so the right and bottom dashes stay
                    // inside the place rather than on the next label's edge.
                    painter_->drawRect(QRectF(map_.X(p.x), map_.Y(p.y), map_.W(p.width) - 1,
                                              map_.H(p.height) - 1));
                }
                painter_->restore();
            }
        }
        return painter_;
    }
    // A report run ending its page does not close the sheet; only EndSheet does.
    void EndPage() override {}
    // Ends the target's page only if one was opened; a second call does nothing more.
    void EndSheet() {
        if (painter_) target_.EndPage();
        painter_ = nullptr;
    }

private:
    PageTarget& target_;
    const std::vector<LabelPlace>& outlines_;
    const DeviceMapping map_;
    QPainter* painter_ = nullptr;
};

// Through the system's printing (CUPS), as the window's Print does.
int PrintLabels(const LabelJob& job, const TLabelReport& report, const DrawPages& draw,
                std::ostream& err) {
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (installed.isEmpty()) {
        err << "No printer is installed\n";
        return 1;
    }
    // The run's shared QPrinter, so its settings persist across jobs in the same run.
    QPrinter& printer = RunPrinter::Instance().printer();
    // The job's printer wins over the layout's; with neither, the system default, then the first
    // installed printer.
    QString name =
        QString::fromStdString(job.printer_name.empty() ? report.printer_name : job.printer_name);
    if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) name = installed.front();
    bool found = false;
    // Names are compared without case and the installed spelling is set; the loop does not stop,
    // so the last match is used.
    for (const QString& p : installed) {
        if (p.compare(name, Qt::CaseInsensitive) == 0) {
            printer.setPrinterName(p);
            found = true;
        }
    }
    // Only a printer the user named is an error; an unmatched layout or default name lets the job
    // go on.
    if (!found && !job.printer_name.empty()) {
        err << "No printer named \"" << job.printer_name
            << "\" is installed; the printers are: " << installed.join(", ").toStdString() << "\n";
        return 1;
    }
    // A copy count of 0 or below prints once.
    printer.setCopyCount(std::max(1, job.copies));
    std::vector<std::string> warnings;
    const Status s = DrawToPrinter(printer, draw, &warnings);
    // Warnings are reported whether or not drawing succeeded.
    for (const std::string& w : warnings) err << "warning: " << w << "\n";
    if (!s.ok()) {
        err << s.message() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

// Wraps the data as a single disk whose visit ignores the index and always returns Ok.
int RunLabelJob(const LabelJob& job, const DataSetRegistry& data, std::ostream& err) {
    LabelDisks one;
    one.visit = [&data](size_t, const std::function<void(const DataSetRegistry&)>& draw) {
        draw(data);
        return Status::Ok();
    };
    return RunLabelJob(job, one, err);
}

int RunLabelJob(const LabelJob& job, const LabelDisks& disks, std::ostream& err) {
    TLabelReport report;
    TLayoutLoader loader;
    StreamMessages messages(err);
    LabelSheetGeometry geometry;
    loader.Report = &report;
    loader.Messages = &messages;
    loader.UseDataModules = true;
    loader.PictureDirs = job.picture_dirs;
    // The handler fills geometry while LoadReport reads the file, so geometry is only valid after
    // the load.
    loader.OnLoadReport = [&geometry](std::istream& s) { LayoutLoader1LoadReport(s, &geometry); };
    const std::string layout_path = LayoutPathFor(job.labels_dir, job.layout_name);
    // A shown message is a failure even when LoadReport returns true.
    if (!loader.LoadReport(layout_path) || messages.shown) {
        // The loader's message is the window's; a shell user also needs the file it looked for.
        if (!QFileInfo::exists(QString::fromStdString(layout_path))) {
            err << "No layout file " << layout_path << "\n";
        }
        return 1;
    }
    // Millimetres to tenths of a millimetre: 1.5 mm becomes 15.
    report.calibration_x = job.offset.x_mm * 10;
    report.calibration_y = job.offset.y_mm * 10;
    // For example 3 columns by 8 rows gives 24; a layout without a sheet block gives 0 and is
    // treated as one label a sheet.
    const int labels = geometry.Columns * geometry.Rows;
    const bool band1 = report.FindBand("BAND1") != nullptr;
    if (labels >= 2) {
        if (job.position < 1 || job.position > labels) {
            err << "Position " << job.position << " is not on the sheet (1 to " << labels << ")\n";
            return 1;
        }
        if (!band1) {
            // The band stays where the layout put it: not the label the user asked for.
            if (job.position != 1 || disks.count > 1) {
                err << "The layout has no band \"BAND1\" to move to position "
                    << (job.position != 1 ? job.position : 2) << "\n";
                return 1;
            }
        } else {
            // Only the first sheet's worth of disks is checked, since later sheets reuse the same
            // places.
            for (size_t i = 0; i < disks.count && i < size_t(labels); ++i) {
                // Positions wrap onto the next sheet: position 23 of 24, disk 2, gives (22 + 2) %
                // 24 + 1 = 1.
                const int t = (job.position - 1 + int(i)) % labels + 1;
                const LabelPosition p = Band1Position(
                    labels, geometry.Columns, ButtonForLabel(t, geometry.Columns, geometry.Rows),
                    report.page.left_margin, report.page.top_margin, geometry);
                if (p.current_x >= report.PageWidth() || p.current_y >= report.PageLength()) {
                    err << "Label " << t << " is off the page: the layout's pitch ("
                        << Millimetres(geometry.ColumnPitchMm()) << " x "
                        << Millimetres(geometry.RowPitchMm())
                        << " mm) places it beyond the paper\n";
                    return 1;
                }
            }
        }
    } else if (job.position != 1) {
        err << "The layout holds one label a sheet; position " << job.position << " is not on it\n";
        return 1;
    }
    // An output that cannot be written is refused before anything is painted.
    if (job.output != LabelJob::Output::kPrint) {
        // A relative path resolves against the current directory; only the folder's existence is
        // checked, not the file.
        const QFileInfo folder(QFileInfo(QString::fromStdString(job.path)).absolutePath());
        if (!folder.isDir()) {
            err << "Cannot write " << job.path << ": no folder " << folder.filePath().toStdString()
                << "\n";
            return 1;
        }
    }
    const std::vector<LabelPlace> outlines =
        job.outlines ? SheetPlaces(report, geometry) : std::vector<LabelPlace>();
    // Each disk's run onto the sheet its position falls on.
    const DrawPages draw = [&](PageTarget& target, const DeviceMapping& map,
                               std::vector<std::string>* warnings) {
        // Every label is shifted by the calibration through the mapping, not by moving bands.
        HeldPage held(target, outlines, CalibratedMapping(map, report));
        Status result;
        int sheet = -1;
        for (size_t i = 0; i < disks.count && result.ok(); ++i) {
            // With 24 labels, position 23 and three disks, slots 22, 23 and 24 fall on sheets 0, 0
            // and 1; a one-label layout gives each disk its own sheet.
            const int slot = job.position - 1 + int(i);  // from 0, across sheets
            const int on_sheet = labels >= 2 ? slot / labels : int(i);
            // Ending the held page here makes the next BeginPage open a fresh page for the new
            // sheet.
            if (on_sheet != sheet) {
                held.EndSheet();
                sheet = on_sheet;
            }
            // The handler is attached again for each disk, replacing BAND1's BeforePrint with this
            // slot's button.
            if (labels >= 2 && band1) {
                AttachBand1Handler(
                    report, geometry,
                    ButtonForLabel(slot % labels + 1, geometry.Columns, geometry.Rows));
            }
            // Warnings are gathered across all disks, each text only once.
            const Status opened = disks.visit(i, [&](const DataSetRegistry& data) {
                ReportRenderer renderer(report, data);
                result = renderer.Run(held, map);
                for (const std::string& w : renderer.warnings()) {
                    if (std::find(warnings->begin(), warnings->end(), w) == warnings->end()) {
                        warnings->push_back(w);
                    }
                }
            });
            // A rendering error takes precedence; otherwise the visit's own status is kept, and
            // the loop stops at the first failure.
            if (result.ok()) result = opened;
        }
        held.EndSheet();
        return result;
    };
    switch (job.output) {
        case LabelJob::Output::kPdf:
            return DrawToPdf(report, job.path, draw, err);
        case LabelJob::Output::kPng:
            return DrawToPng(report, job.path, job.dpi, draw, err);
        case LabelJob::Output::kPrint:
            return PrintLabels(job, report, draw, err);
    }
    // Reached only for a value outside the enum.
    return 1;
}

}  // namespace zenolt::labels
