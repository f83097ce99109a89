#include "labels/LabelCommand.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include "labels/LabelSheet.h"
#include "labels/ReportOutput.h"
#include "labels/RunPrinter.h"
#include "labels/TLayoutLoader.h"

namespace zenolt::labels {

namespace {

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

// Through the system's printing (CUPS), as the window's Print does.
int PrintLabel(const LabelJob& job, const TLabelReport& report, const DataSetRegistry& data,
               std::ostream& err) {
    const QStringList installed = QPrinterInfo::availablePrinterNames();
    if (installed.isEmpty()) {
        err << "No printer is installed\n";
        return 1;
    }
    QPrinter& printer = RunPrinter::Instance().printer();
    QString name =
        QString::fromStdString(job.printer_name.empty() ? report.printer_name : job.printer_name);
    if (name.isEmpty()) name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) name = installed.front();
    bool found = false;
    for (const QString& p : installed) {
        if (p.compare(name, Qt::CaseInsensitive) == 0) {
            printer.setPrinterName(p);
            found = true;
        }
    }
    if (!found && !job.printer_name.empty()) {
        err << "No printer named \"" << job.printer_name
            << "\" is installed; the printers are: " << installed.join(", ").toStdString() << "\n";
        return 1;
    }
    printer.setCopyCount(std::max(1, job.copies));
    std::vector<std::string> warnings;
    const Status s = PrintReport(report, data, printer, &warnings);
    for (const std::string& w : warnings) err << "warning: " << w << "\n";
    if (!s.ok()) {
        err << s.message() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int RunLabelJob(const LabelJob& job, const DataSetRegistry& data, std::ostream& err) {
    TLabelReport report;
    TLayoutLoader loader;
    StreamMessages messages(err);
    LabelSheetGeometry geometry;
    loader.Report = &report;
    loader.Messages = &messages;
    loader.UseDataModules = true;
    loader.PictureDirs = job.picture_dirs;
    loader.OnLoadReport = [&geometry](std::istream& s) { LayoutLoader1LoadReport(s, &geometry); };
    const std::string layout_path = LayoutPathFor(job.labels_dir, job.layout_name);
    if (!loader.LoadReport(layout_path) || messages.shown) {
        // The loader's message is the window's; a shell user also needs the file it looked for.
        if (!QFileInfo::exists(QString::fromStdString(layout_path))) {
            err << "No layout file " << layout_path << "\n";
        }
        return 1;
    }
    const int labels = geometry.Columns * geometry.Rows;
    if (labels >= 2) {
        if (job.position < 1 || job.position > labels) {
            err << "Position " << job.position << " is not on the sheet (1 to " << labels << ")\n";
            return 1;
        }
        const int button = ButtonForLabel(job.position, geometry.Columns, geometry.Rows);
        if (!AttachBand1Handler(report, geometry, button)) {
            // The band stays where the layout put it: not the label the user asked for.
            if (job.position != 1) {
                err << "The layout has no band \"BAND1\" to move to position " << job.position
                    << "\n";
                return 1;
            }
        } else {
            const LabelPosition p =
                Band1Position(labels, geometry.Columns, button, report.page.left_margin,
                              report.page.top_margin, geometry);
            if (p.current_x >= report.PageWidth() || p.current_y >= report.PageLength()) {
                err << "Label " << job.position << " is off the page: the layout's pitch ("
                    << geometry.ColumnPitch << " x " << geometry.RowPitch
                    << " mm) places it beyond the paper\n";
                return 1;
            }
        }
    } else if (job.position != 1) {
        err << "The layout holds one label a sheet; position " << job.position << " is not on it\n";
        return 1;
    }
    // An output that cannot be written is refused before anything is painted.
    if (job.output != LabelJob::Output::kPrint) {
        const QFileInfo folder(QFileInfo(QString::fromStdString(job.path)).absolutePath());
        if (!folder.isDir()) {
            err << "Cannot write " << job.path << ": no folder " << folder.filePath().toStdString()
                << "\n";
            return 1;
        }
    }
    switch (job.output) {
        case LabelJob::Output::kPdf:
            return RenderReportToPdf(report, data, job.path, err);
        case LabelJob::Output::kPng:
            return RenderReportToPng(report, data, job.path, job.dpi, err);
        case LabelJob::Output::kPrint:
            return PrintLabel(job, report, data, err);
    }
    return 1;
}

}  // namespace zenolt::labels
