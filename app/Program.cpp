#include "app/Program.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <iostream>

#include "app/BuiltinDefaults.h"
#include "app/MountWatcher.h"
#include "app/Settings.h"
#include "app/SettingsDirs.h"
#include "app/SingleInstance.h"
#include "app/TMainForm.h"
#include "help/HelpWindow.h"
#include "labels/RunPrinter.h"
#include "labels/TPreviewWindow.h"
#include "platform/LinuxDriveService.h"
#include "platform/LinuxMountWatch.h"
#include "search/QtSearchDialogs.h"
#include "search/TFastFindForm.h"
#include "store/Catalogue.h"
#include "tray/QtTrayHost.h"
#include "weblaunch/OpenWebAddress.h"

namespace zenolt {
namespace {

constexpr const char* kTrayHint = "Zenolt - Click to Print Label";
// What a later start hands the running program to have it open the catalogue window.
constexpr const char* kOpenCatalogueValue = "--catalogue";
constexpr int kNotificationMs = 10000;  // how long an inserted disk's notification stays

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

// The system's drives, then the --drive directories of this start and of later starts, which
// hand theirs to this program.
class ProgramDrives : public DriveService {
public:
    explicit ProgramDrives(std::vector<Drive> extra) : system_(std::move(extra)) {}

    void Add(const Drive& drive) {
        for (const Drive& known : system_.ListDrives()) {
            if (!known.directory.empty() && known.directory == drive.directory) return;
        }
        for (const Drive& known : handed_) {
            if (known.directory == drive.directory) return;
        }
        handed_.push_back(drive);
    }

    std::vector<Drive> ListDrives() override {
        std::vector<Drive> drives = system_.ListDrives();
        drives.insert(drives.end(), handed_.begin(), handed_.end());
        return drives;
    }
    std::string MountRoot(const Drive& drive) override { return system_.MountRoot(drive); }
    std::string VolumeLabel(const Drive& drive) override { return system_.VolumeLabel(drive); }
    int64_t FreeSpace(const std::string& root) override { return system_.FreeSpace(root); }
    // Watches the whole list, handed drives included.
    std::unique_ptr<MountWatch> WatchMounts() override {
        return std::make_unique<LinuxMountWatch>(*this);
    }

private:
    LinuxDriveService system_;
    std::vector<Drive> handed_;
};

// A --drive value the running program reads as this start meant it: its working folder may
// differ.
QString HandedDriveValue(const Drive& drive) {
    static const char* const kKinds[] = {"floppy", "zip", "cdrom"};
    return QDir(QString::fromStdString(drive.directory)).absolutePath() + QLatin1Char(':') +
           QLatin1String(kKinds[drive.kind]);
}

// How long to wait for a notification area before showing the fallback window. The end-to-end
// tests shorten the wait with ZENOLT_FALLBACK_WAIT_MS.
int FallbackWaitMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("ZENOLT_FALLBACK_WAIT_MS", &ok);
    return ok && ms >= 0 ? ms : tray::QtTrayHost::kFallbackAfterMs;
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

    // A second tray icon on the same catalogue would only confuse: the running program takes
    // this start's drives.
    SingleInstance instance;
    QStringList handed;
    for (const Drive& drive : options.extra_drives) handed << HandedDriveValue(drive);
    if (options.open_catalogue) handed << QString::fromLatin1(kOpenCatalogueValue);
    if (instance.HandToRunning(handed)) return 0;

    QtSearchDialogs dialogs;
    std::optional<Settings> stored;
    ProgramDirs dirs;
    if (!PrepareStart(options, Settings::DefaultPath(), dialogs, &stored, &dirs)) return 1;
    Settings& settings = *stored;

    ProgramDrives drives(options.extra_drives);
    QAction* open_catalogue = nullptr;  // the tray menu's Catalogue, once the menu exists
    if (!instance.Listen([&drives, &open_catalogue](const QStringList& values) {
            for (const QString& value : values) {
                if (value == QLatin1String(kOpenCatalogueValue)) {
                    if (open_catalogue) open_catalogue->trigger();
                    continue;
                }
                Drive drive;
                if (ParseDriveOption(value.toStdString(), &drive).ok()) drives.Add(drive);
            }
        })) {
        std::cerr << "zenolt: cannot listen on "
                  << SingleInstance::DefaultSocketPath().toStdString()
                  << "; a later start will run a second program\n";
    }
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
    tray::QtTrayHost* tray_host = nullptr;  // made after the window, which owns its menu
    services.show_notification = [&tray_host](const std::string& caption, const std::string& text) {
        if (tray_host == nullptr) return;
        tray_host->ShowMessage(QString::fromStdString(caption), QString::fromStdString(text),
                               kNotificationMs);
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
    tray.SetQuitAction(form.PopupMenu1()->findChild<QAction*>(QStringLiteral("Quit1")));
    tray.Start(FallbackWaitMs());
    open_catalogue = form.PopupMenu1()->findChild<QAction*>(QStringLiteral("Catalogue1"));
    if (options.open_catalogue) {
        QTimer::singleShot(0, open_catalogue, &QAction::trigger);
    }
    tray_host = &tray;
    QObject::connect(&tray, &tray::QtTrayHost::messageClicked, &form,
                     [&form] { form.NotificationClicked(); });
    // A catalogued disk's notification opens it in the catalogue window.
    QObject::connect(&form, &TMainForm::openDiskInCatalogue, &form,
                     [&form](const QString& title) { form.ShowDiskInCatalogue(title); });
    // Media mounted from now on are announced (the Options page can turn it off).
    MountWatcher mounts(drives, [&form](const Drive& drive) { form.DriveMounted(drive); });

    QObject::connect(&form, &TMainForm::closing, &app, &QApplication::quit);
    return app.exec();
}

}  // namespace zenolt
