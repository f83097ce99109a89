#pragma once
// The command line's label output: loads a layout from the labels directory, places the label
// on the sheet as Print would, and renders it to PDF, PNG or the run's printer. The caller
// selects the disk in the catalogue and hands over its data sets (Disks and Files).

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "labels/DataSetRegistry.h"
#include "labels/LabelSheet.h"
#include "platform/Status.h"

namespace zenolt::labels {

struct LabelJob {
    enum class Output { kPdf, kPng, kPrint };

    std::string labels_dir;   // LabelsDir, with its trailing "/"
    std::string layout_name;  // display name, matched without regard to case
    int position = 1;         // label number on the sheet, left to right, top to bottom, from 1
    Output output = Output::kPdf;
    std::string path;                       // PDF or PNG file
    double dpi = 300;                       // PNG resolution
    std::vector<std::string> picture_dirs;  // the program's own directories
    std::string printer_name;               // kPrint: an installed printer (any case); empty:
                                            // the layout's printer, else the system's default
    int copies = 1;                         // kPrint
    LabelOffset offset;                     // the printer calibration, added to every label
    bool outlines = false;                  // kPng: every label place of the sheet outlined
};

// The disks of one job, on consecutive positions: visit(i, draw) opens disk i's data sets,
// calls draw with them and closes them again, so only one disk is open at a time.
struct LabelDisks {
    size_t count = 1;
    std::function<Status(size_t i, const std::function<void(const DataSetRegistry&)>& draw)> visit;
};

// Labels of several disks: the first at job.position, the next ones after it left to right and
// top to bottom, going on at position 1 of a new sheet.
int RunLabelJob(const LabelJob& job, const LabelDisks& disks, std::ostream& err);

// Returns 0, or 1 with the message on err (a layout that cannot be loaded, a position off the
// sheet, an output that cannot be written, no printer, a printer that is not installed).
int RunLabelJob(const LabelJob& job, const DataSetRegistry& data, std::ostream& err);

}  // namespace zenolt::labels
