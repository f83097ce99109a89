#include "app/Program.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <iostream>

#include "app/BuiltinDefaults.h"
#include "app/Settings.h"
#include "app/SettingsDirs.h"
#include "app/TMainForm.h"
#include "help/HelpWindow.h"
#include "labels/RunPrinter.h"
#include "labels/TPreviewWindow.h"
#include "platform/LinuxDriveService.h"
#include "search/QtSearchDialogs.h"
#include "search/TFastFindForm.h"
#include "store/Catalogue.h"
#include "tray/QtTrayHost.h"
#include "weblaunch/OpenWebAddress.h"

namespace zenolt {
namespace {

constexpr const char* kTrayHint = "Zenolt - Click to Print Label";

// The catalogue-open recovery: the message, then the choice of a table file; cancelling the
// choice offers to stop looking.
bool AskForCatalogue(QWidget* parent, std::string* chosen_file) {
    QMessageBox::critical(parent, QStringLiteral("Zenolt"),
                          QString::fromUtf8(TDataModule1::kCouldNotFindMessage));
    const QString file = QFileDialog::getOpenFileName(parent, QStringLiteral("Zenolt"),
                                                      QString::fromStdString(*chosen_file),
                                                      QStringLiteral("Quenmar Data (*.dbf)"));
    if (!file.isEmpty()) {
        *chosen_file = file.toStdString();
        return true;
    }
    return QMessageBox::question(parent, QStringLiteral("Zenolt"),
                                 QStringLiteral("Look for the catalogue again?")) ==
           QMessageBox::Yes;
}

}  // namespace

bool PrepareStart(const ProgramOptions& options, const std::string& settings_path,
                  MessageService& messages, std::optional<Settings>* settings, ProgramDirs* dirs) {
    // A program without a window would otherwise fail where nobody sees it.
    const auto show = [&messages](const std::string& text, MessageKind kind) {
        std::cerr << "zenolt: " << text << "\n";
        messages.ShowMessage("Zenolt", text, kind);
    };
    try {
        settings->emplace(settings_path);
    } catch (const ZenoltError& error) {
        show(error.what(), MessageKind::kError);
        return false;
    }
    RegisterBuiltinDefaults();
    *dirs =
        options.install_dir ? DeriveProgramDirs(*options.install_dir) : ReadProgramDirs(**settings);
    const Status filled =
        FillInstallDir(dirs->install, RegisteredDefaultFiles(), &TDataModule1::CreateEmptyTables);
    if (!filled.ok()) show(filled.message(), MessageKind::kWarning);
    return true;
}

int RunTrayProgram(int argc, char** argv, const ProgramOptions& options) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenolt"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(tray::ProgramIcon());  // every window's, and the About box's

    QtSearchDialogs dialogs;
    std::optional<Settings> stored;
    ProgramDirs dirs;
    if (!PrepareStart(options, Settings::DefaultPath(), dialogs, &stored, &dirs)) return 1;
    Settings& settings = *stored;

    LinuxDriveService drives(options.extra_drives);
    labels::RunPrinter& run_printer = labels::RunPrinter::Instance();

    MainFormServices services;
    services.settings = &settings;
    services.install_dir = options.install_dir;
    services.drives = &drives;
    services.messages = &dialogs;
    services.search_input = &dialogs;
    services.printer = &run_printer.printer();
    services.open_address = [](const std::string& address) {
        OpenWebAddress(address, "", kWebDirectory, kShowCommandShow);
    };
    services.printer_setup = [&run_printer](QPrinter&) { return run_printer.Setup(nullptr); };
    services.show_preview = [](labels::RecordedPages& pages) {
        labels::TPreviewWindow preview;
        preview.SetPages(std::move(pages));
        preview.exec();
    };
    TMainForm form(services);

    TDataModule1 data;
    data.SetRecoveryCallback([&form](std::string* file) { return AskForCatalogue(&form, file); });
    form.SetDataModule(&data);
    TFastFindForm fast_find(data, dialogs, &form);
    form.SetFastFindForm(&fast_find);
    THelpWindow help;
    form.SetHelpWindow(&help);

    tray::QtTrayHost tray(&form, form.PopupMenu1());
    tray::ApplyProgramTraySettings(tray.Icon(), kTrayHint);
    tray.Start();

    QObject::connect(&form, &TMainForm::closing, &app, &QApplication::quit);
    return app.exec();
}

}  // namespace zenolt
