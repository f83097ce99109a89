// The tray menu's Catalogue: the catalogue window on this install's catalogue, and its label
// commands for a stored disk (the layout proposed for the disk's kind, the run's printer or the
// preview window; nothing is catalogued).

#include <QPrinter>

#include "app/HandlerGuard.h"
#include "app/Settings.h"
#include "app/TMainForm.h"
#include "app/WindowPlacement.h"
#include "browse/CatalogueWindow.h"
#include "labels/LabelSheet.h"
#include "labels/ReportOutput.h"
#include "labels/TLabelReport.h"
#include "labels/TLayoutLoader.h"
#include "platform/MessageService.h"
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
