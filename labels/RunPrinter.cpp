/*
 * Owns the program run's single QPrinter, made on first use, and sends work to it. Print points it
 * at the layout's named printer when one is installed, then hands report and data to PrintReport.
 * PrintPages replays recorded preview pages with the printer's resolution and printable-area
 * offset.
 */
#include "labels/RunPrinter.h"

#include <QPrinterInfo>

#include "labels/ReportOutput.h"

namespace zenolt::labels {

RunPrinter& RunPrinter::Instance() {
    static RunPrinter instance;
    return instance;
}

QPrinter& RunPrinter::printer() {
    // Made on first use and kept for the run, so what Setup or Print sets on it stays for later
    // calls.
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

bool RunPrinter::Available() { return !QPrinterInfo::availablePrinters().isEmpty(); }

Status RunPrinter::Print(const TLabelReport& report, const DataSetRegistry& data) {
    if (!Available()) return Status::NotFound("No printer is installed");
    QPrinter& p = printer();
    if (!report.printer_name.empty()) {
        // A layout that names its printer: the installed one of that name, whatever its case.
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            // Every case-insensitive match is applied, so with several the last one listed wins;
            // with none, the printer keeps its current choice, copies and duplex.
            if (info.printerName().compare(QString::fromStdString(report.printer_name),
                                           Qt::CaseInsensitive) == 0) {
                p.setPrinterName(info.printerName());
                p.setCopyCount(std::max(1, report.copies));
                p.setDuplex(report.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
            }
        }
    }
    return PrintReport(report, data, p);
}

Status RunPrinter::PrintPages(const RecordedPages& pages) {
    if (!Available()) return Status::NotFound("No printer is installed");
    QPrinter& p = printer();
    const QRect paper = p.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = p.pageRect(QPrinter::DevicePixel).toRect();
    if (!pages.PlayTo(&p, p.logicalDpiX(), p.logicalDpiY(), page.left() - paper.left(),
                      page.top() - paper.top())) {
        return Status::IoError("Report printer not ready");
    }
    return Status::Ok();
}

}  // namespace zenolt::labels
