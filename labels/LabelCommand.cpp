#include "labels/LabelCommand.h"

#include <algorithm>
#include <filesystem>

#include "labels/LabelSheet.h"
#include "labels/ReportOutput.h"
#include "labels/RunPrinter.h"
#include "labels/TLayoutLoader.h"
#include "platform/Text.h"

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

std::vector<std::string> ListLayouts(const std::string& labels_dir) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(labels_dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && EqualsIgnoringAsciiCase(name.substr(name.size() - 4), ".qr2") &&
            entry.is_regular_file(ec)) {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
        const std::string la = AsciiLower(a), lb = AsciiLower(b);
        return la != lb ? la < lb : a < b;
    });
    std::vector<std::string> names;
    for (const std::string& f : files) names.push_back(Capitalize(f.substr(0, f.size() - 4)));
    return names;
}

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
    if (!loader.LoadReport(LayoutPathFor(job.labels_dir, job.layout_name)) || messages.shown) {
        return 1;
    }
    const int labels = geometry.Columns * geometry.Rows;
    if (labels >= 2) {
        if (job.position < 1 || job.position > labels) {
            err << "Position " << job.position << " is not on the sheet (1 to " << labels << ")\n";
            return 1;
        }
        AttachBand1Handler(report, geometry,
                           ButtonForLabel(job.position, geometry.Columns, geometry.Rows));
    } else if (job.position != 1) {
        err << "The layout holds one label a sheet; position " << job.position << " is not on it\n";
        return 1;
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
