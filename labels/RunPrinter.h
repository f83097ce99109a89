#pragma once
// The run's printer: one QPrinter for the whole program run, shared by the main window's
// "Printer" command and Print button, the preview's "Printer setup" and "Print", and --print.

#include <QPrinter>
#include <memory>

#include "labels/DataSetRegistry.h"
#include "labels/TLabelReport.h"
#include "platform/Status.h"

class QWidget;

namespace zenolt::labels {

struct RecordedPages;

class RunPrinter {
public:
    static RunPrinter& Instance();

    QPrinter& printer();
    // True when the system has at least one printer.
    static bool Available();
    // The setup dialog: chooses and sets up the printer; its confirming button says "OK".
    // False when the user cancels (nothing changes then). Defined in the preview library
    // (zenolt_labels_preview, RunPrinterSetup.cpp): the dialog is a widget.
    bool Setup(QWidget* parent);

    // "No printer is installed" (NotFound) when there is none; nothing else changes then.
    Status Print(const TLabelReport& report, const DataSetRegistry& data);
    // Prints pages recorded for the preview, drawn with the printer's own mapping.
    Status PrintPages(const RecordedPages& pages);

private:
    RunPrinter() = default;
    std::unique_ptr<QPrinter> printer_;
};

}  // namespace zenolt::labels
