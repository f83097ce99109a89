// The tray menu's Catalogue: the catalogue window on this install's catalogue, and its label
// commands for a stored disk (the layout proposed for the disk's kind, the run's printer or the
// preview window; nothing is catalogued).

#include <QPrinter>

#include <fstream>
#include <sstream>

#include "app/CommandLine.h"
#include "app/HandlerGuard.h"
#include "app/Settings.h"
#include "app/TMainForm.h"
#include "app/WindowPlacement.h"
#include "browse/CatalogueWindow.h"
#include "browse/DiskExport.h"
#include "labels/LabelSheet.h"
#include "labels/ReportOutput.h"
#include "labels/TLabelReport.h"
#include "labels/TLayoutLoader.h"
#include "platform/MessageService.h"
#include "platform/Text.h"
#include "store/Catalogue.h"
#include "usecases/DiskLabelData.h"
#include "usecases/LabelLayouts.h"

namespace zenolt {

browse::CatalogueWindow* TMainForm::CatalogueWindow() {
    if (DataModule1 == nullptr) return nullptr;
    // Before any drive was chosen the catalogue is still the built-in place, not this install's.
    if (!CatalogueReady) DataModule1->SetPathParameter(DataDir);
    if (!catalogue_window_) {
        browse::CatalogueWindowServices services;
        services.catalogue = DataModule1;
        services.messages = services_.messages;
        services.label = [this](const std::string& title, bool preview) {
            Guard([&] { LabelStoredDisk(title, preview); });
        };
        services.export_disk = [this](const std::string& title, const std::string& path) {
            ExportStoredDisk(title, path);
        };
        catalogue_window_ = std::make_unique<browse::CatalogueWindow>(services);
        CentreOnScreen(catalogue_window_.get());
    }
    return catalogue_window_.get();
}

void TMainForm::Catalogue1Click() {
    browse::CatalogueWindow* window = CatalogueWindow();
    if (window == nullptr) return;
    window->Reload();
    window->show();
    window->raise();
    window->activateWindow();
}

void TMainForm::ShowDiskInCatalogue(const QString& title) {
    Guard([this, &title] {
        Catalogue1Click();
        if (catalogue_window_) catalogue_window_->OpenDisk(title.toStdString());
    });
}

void TMainForm::ExportStoredDisk(const std::string& title, const std::string& path) {
    // The export command's own writer, so the window and `zenolt export` write the same files.
    const bool json = AsciiLower(path).ends_with(".json");
    if (DataModule1->DataDir() != DataDir) {
        // A catalogue found elsewhere through the recovery question: the command could not
        // name it, the window's own CSV can.
        if (json) throw ZenoltError(Status::InvalidArgument("This catalogue exports as CSV only."));
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        CatalogueReader catalogue = DataModule1->Read();
        browse::ExportDiskCsv(catalogue, title, out);
        catalogue.Close();
        out.close();
        if (!out) throw ZenoltError(Status::IoError(path + ": cannot be written"));
        return;
    }
    const std::vector<std::string> args = {"--install-dir", InstallDir, "export",
                                           title,           "--format", json ? "json" : "csv",
                                           "--output",      path};
    std::ostringstream out, err;
    WaitCursor wait;
    if (RunCommandLine(args, out, err, ProcessEnvironment()) != kExitOk) {
        std::string message = err.str();
        if (message.starts_with("zenolt: ")) message.erase(0, 8);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw ZenoltError(Status::IoError(message.empty() ? "The export failed." : message));
    }
}

void TMainForm::LabelStoredDisk(const std::string& title, bool preview) {
    if (!preview && SaidNoPrinter()) return;
    labels::RecordedPages pages;
    {
        WaitCursor wait;
        DiskLabelData disk(*DataModule1, title);
        if (!disk.DiskFound()) {
            throw ZenoltError(Status::NotFound("No disk titled \"" + title + "\" is catalogued."));
        }
        const ProgramDirs dirs{InstallDir, LabelsDir, DataDir, IconsDir};
        const LayoutChoice layout = ChooseLabelLayout(std::nullopt, dirs, *services_.settings,
                                                      disk.StoredKind().value_or(dkZip));
        labels::TLabelReport report;
        labels::TLayoutLoader loader;
        labels::LabelSheetGeometry geometry;
        loader.Report = &report;
        loader.UseDataModules = true;
        loader.Messages = services_.messages;
        loader.PictureDirs = {LabelsDir, InstallDir};
        loader.OnLoadReport = [&geometry](std::istream& stream) {
            labels::LayoutLoader1LoadReport(stream, &geometry);
        };
        if (!loader.LoadReport(labels::LayoutPathFor(layout.labels_dir, layout.layout_name))) {
            return;  // the loader has shown its message
        }
        // The sheet's first place, as the main window proposes it.
        if (geometry.Columns * geometry.Rows >= 2) {
            labels::AttachBand1Handler(report, geometry, 0);
        }
        if (preview) {
            // Recorded now, shown after the catalogue is released: no lock while the user looks.
            ThrowIfError(labels::RecordReport(report, disk.DataSets(), &pages));
        } else {
            ThrowIfError(labels::PrintReport(report, disk.DataSets(), *services_.printer));
        }
    }
    if (preview && services_.show_preview) services_.show_preview(pages);
}

}  // namespace zenolt
