// The layout choice and the two label commands, Print and Preview: make sure the disk is in the
// catalogue, select it, render the chosen layout to the printer or the preview, release it.

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>
#include <filesystem>

#include "app/HandlerGuard.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "app/TMainForm.h"
#include "catalog/ImageFileSystem.h"
#include "icons/IcoBmp.h"
#include "labels/LabelSheet.h"
#include "labels/ReportOutput.h"
#include "labels/TLabelReport.h"
#include "labels/TLayoutLoader.h"
#include "store/Catalogue.h"
#include "usecases/CatalogueDisk.h"
#include "usecases/DiskLabelData.h"

namespace zenolt {
namespace {

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// The built-in two-colour icon never prints (a label takes 16 colours); it is no one's mistake.
bool IsDefaultIcon(const TIcon& icon) {
    return icon.SaveToBytes() == TIcon::Default().SaveToBytes();
}

constexpr const char* kNoPrinterMessage =
    "Report printer not ready\n"
    "No printer is installed. Preview still works, and so does the command line's PDF output "
    "(zenolt label TITLE --output FILE.pdf).";

bool PrinterAvailable(const QPrinter& printer) {
    // With no printer installed the toolkit falls back to a PDF device without a file.
    if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
    return !QPrinterInfo::availablePrinters().isEmpty();
}

}  // namespace

bool TMainForm::SaidNoPrinter() {
    if (services_.printer != nullptr && PrinterAvailable(*services_.printer)) return false;
    services_.messages->ShowMessage("Zenolt", kNoPrinterMessage, MessageKind::kError);
    return true;
}

void TMainForm::LabelComboBoxChange() {
    WaitCursor wait;
    const std::string path =
        labels::LayoutPathFor(LabelsDir, w_.LabelComboBox->currentText().toStdString());
    LayoutLoader1->LoadReport(path);  // a failure has shown its message; the report is kept

    const int columns = std::max(0, LabelSheetGeometry.Columns);
    const int count = columns * std::max(0, LabelSheetGeometry.Rows);
    // Each button shows the number of the label it places: from 1, left to right, then top to
    // bottom, as `zenolt label --position` counts (the buttons are laid out column by column).
    QStringList captions;
    for (int i = 0; i < count; ++i) {
        captions.append(
            QString::number(labels::Band1Position(count, columns, i, 0, 0, LabelSheetGeometry).t));
    }
    w_.RG->SetItems(captions, columns);
    w_.RG->SetItemIndex(0);
    w_.RG->setVisible(count >= 2);
}

std::string TMainForm::MountedRootOrThrow() {
    if (!current_drive_) throw ZenoltError(Status::Kind::kNotFound, "No drive has been chosen.");
    if (image_) return CurrentDriveRoot = "/";  // read once when it was chosen
    CurrentDriveRoot = services_.drives->MountRoot(*current_drive_);
    if (CurrentDriveRoot.empty()) {
        throw ZenoltError(Status::Kind::kNotFound,
                          "There is no disk in " + current_drive_->caption + ".");
    }
    // A folder removed or a medium pulled since the drive was chosen: scanning it would
    // catalogue an empty disk.
    std::error_code error;
    if (!std::filesystem::is_directory(CurrentDriveRoot, error)) {
        throw ZenoltError(Status::Kind::kNotFound,
                          current_drive_->caption + " is no longer available: " + CurrentDriveRoot +
                              " cannot be read.");
    }
    return CurrentDriveRoot;
}

void TMainForm::ShowScanProgress(const ScanProgress& progress) {
    // Painted at once: the scan runs without handling events.
    statusBar()->showMessage(QStringLiteral("%1 entries  %2")
                                 .arg(progress.entries)
                                 .arg(QString::fromStdString(progress.dir)));
    statusBar()->repaint();
}

void TMainForm::EnsureCatalogued(const std::string& root) {
    CatalogueInput input;
    input.root = root;
    input.title = w_.DiskTitle->text().toStdString();
    input.comment = w_.DiskComments->text().toStdString();
    input.box = w_.DefaultBox->currentText().toStdString();
    input.memo = w_.Memo1->toPlainText().toStdString();
    input.icon = &sel_icon_;
    input.files_to_cat = FilesToCatalog(w_.FilestoCat->ItemIndex());
    input.write_title = w_.WriteLabel->isChecked();
    input.include_archives = w_.CatalogArch->isChecked();
    input.disk_kind = CurrentDriveKind;
    input.archive_limits = ShownArchiveLimits();
    if (image_) {
        input.write_title = false;  // an image is read, never written
        input.free_space = 0;
    }

    MessageService& messages = *services_.messages;
    const CatalogueServices services{
        messages,
        [&messages](const std::string& caption, const std::string& question) {
            return messages.Confirm(caption, question);
        },
        *services_.drives,
        DefaultClock(),
        [this](const ScanProgress& progress) { ShowScanProgress(progress); },
        image_.get()};
    if (CatalogueOrUpdate(*DataModule1, input, services, &LastCataloguedTitle).outcome !=
        CatalogueOutcome::kDescriptionUpdated) {
        statusBar()->clearMessage();
    }
}

void TMainForm::RunLabelCommand(bool preview) {
    if (!preview && SaidNoPrinter()) return;
    WaitCursor wait;
    // Checked before anything else: with nothing mounted an empty title would otherwise match
    // the empty LastCataloguedTitle of a new run and print an empty label.
    const std::string root = MountedRootOrThrow();
    // A nameless disk could not be found again, and its label would be blank.
    if (IsBlank(w_.DiskTitle->text())) {
        services_.messages->ShowMessage("Zenolt", "Please enter a title for the disk.",
                                        MessageKind::kWarning);
        w_.DiskTitle->setFocus();
        return;
    }
    EnsureCatalogued(root);

    const std::string title = w_.DiskTitle->text().toStdString();
    labels::RecordedPages pages;
    // What the layout or the icon leave out of the label, said once it is printed or shown.
    std::vector<std::string> problems;
    if (std::string bitmap; !sel_icon_.Empty() && !IsDefaultIcon(sel_icon_) &&
                            !TIcoBmp().ConvertIcon(sel_icon_, &bitmap)) {
        problems.push_back(
            "The chosen icon cannot be printed on a label (only 32 x 32 icons of "
            "16 colours can); the label has no icon.");
    }
    {
        DiskLabelData disk(*DataModule1, title);
        RefreshCounts(disk.Reader());
        const labels::DataSetRegistry& data = disk.DataSets();
        LabelReport1->calibration_x = w_.OffsetX->value() * 10;
        LabelReport1->calibration_y = w_.OffsetY->value() * 10;
        if (w_.RG->isVisibleTo(this)) {
            const std::string placement = PlaceOnSheet();
            if (!placement.empty()) problems.push_back(placement);
        }
        std::vector<std::string> warnings;
        if (preview) {
            // Recorded now, shown after the catalogue is released: no lock while the user looks.
            ThrowIfError(labels::RecordReport(*LabelReport1, data, &pages, &warnings));
            // The preview can outline where each label of the sheet sits.
            for (const labels::LabelPlace& p :
                 labels::SheetPlaces(*LabelReport1, LabelSheetGeometry)) {
                pages.outlines_mm.push_back(QRectF((p.x + LabelReport1->calibration_x) / 10,
                                                   (p.y + LabelReport1->calibration_y) / 10,
                                                   p.width / 10, p.height / 10));
            }
        } else {
            ThrowIfError(labels::PrintReport(*LabelReport1, data, *services_.printer, &warnings));
        }
        for (const std::string& w : warnings) problems.push_back("The layout: " + w + ".");
    }
    if (!problems.empty()) {
        std::string text;
        for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
        services_.messages->ShowMessage("Zenolt", text, MessageKind::kWarning);
    }
    if (preview) {
        if (services_.show_preview) services_.show_preview(pages);
        return;
    }

    const char* name = LabelValueName(CurrentDriveKind);
    const int stored = services_.settings->ReadInteger(kDefaultsSection, name,
                                                       LabelDefaultAfterPrint(CurrentDriveKind));
    const int chosen = w_.LabelComboBox->currentIndex();
    if (stored != chosen) {
        services_.settings->WriteInteger(kDefaultsSection, name, chosen);
        ThrowIfError(services_.settings->Flush());
    }
    if (w_.Autohide->isChecked()) hide();
}

std::string TMainForm::PlaceOnSheet() {
    const int button = w_.RG->ItemIndex();
    if (!labels::AttachBand1Handler(*LabelReport1, LabelSheetGeometry, button)) {
        return "The layout has no band \"BAND1\" to move to the chosen position; the label prints "
               "where the layout places it.";
    }
    const labels::LabelPosition p = labels::Band1Position(
        LabelSheetGeometry.Columns * LabelSheetGeometry.Rows, LabelSheetGeometry.Columns, button,
        LabelReport1->page.left_margin, LabelReport1->page.top_margin, LabelSheetGeometry);
    if (p.current_x >= LabelReport1->PageWidth() || p.current_y >= LabelReport1->PageLength()) {
        return "Label " + std::to_string(p.t) +
               " is off the page: the layout's pitch places it beyond the paper.";
    }
    return {};
}

void TMainForm::PrintBtn1Click() { RunLabelCommand(false); }

void TMainForm::PreviewBtnClick() { RunLabelCommand(true); }

}  // namespace zenolt
