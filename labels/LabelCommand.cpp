#include "labels/LabelCommand.h"

#include <QFileInfo>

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
        case LabelJob::Output::kPrint: {
            const Status s = RunPrinter::Instance().Print(report, data);
            if (!s.ok()) {
                err << s.message() << "\n";
                return 1;
            }
            return 0;
        }
    }
    return 1;
}

}  // namespace zenolt::labels
