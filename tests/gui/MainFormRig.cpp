/*
 * Builds a main window offscreen with its services replaced by fakes the tests can inspect. The
 * constructor prepares the application, fills the temporary install directory with the built-in
 * defaults, creates the disk folder and points the fake drive's root and the PDF printer into the
 * rig's temporary directory. StartRun wires the services to the rig's public fields, so callbacks
 * from the window land in counters and strings the tests read back. EndRun tears a run down, and
 * Checker gives a separate catalogue reader on the same data folder that outlives runs.
 */
#include "tests/gui/MainFormRig.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BuiltinDefaults.h"
#include "app/Settings.h"
#include "app/SettingsDirs.h"

namespace zenolt::testing {

// Returns early once an application exists; otherwise the environment is redirected before
// QApplication is created, so anything it or the program reads from HOME or the XDG folders lands
// in the temporary directory.
void EnsureGuiApp() {
    if (qApp) return;
    static QTemporaryDir home;
    const std::string base = home.path().toStdString();
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "gui_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenolt"));
    // Without this, closing or hiding the last test window would end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
}

Drive FakeDevice(int type, DriveKind kind) {
    Drive drive;
    drive.caption = "sdz1 Drive";
    drive.device = "/dev/sdz1";
    drive.type = type;
    drive.kind = kind;
    return drive;
}

MainFormRig::MainFormRig() {
    EnsureGuiApp();
    RegisterBuiltinDefaults();
    ThrowIfError(
        FillInstallDir(InstallDir(), RegisteredDefaultFiles(), &TDataModule1::CreateEmptyTables));
    std::filesystem::create_directories(DiskDir());
    // The fake drive's root is the disk folder, so a chosen drive sees what WriteDiskFile put
    // there.
    drives.root = DiskDir();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(PdfPath()));
}

MainFormRig::~MainFormRig() { EndRun(); }

void MainFormRig::WriteSettingsFile(const std::string& text) const {
    std::ofstream(SettingsPath(), std::ios::binary) << text;
}

std::string MainFormRig::ReadSettingsFile() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void MainFormRig::WriteDiskFile(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = DiskDir() + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void MainFormRig::StartRun() {
    // A second StartRun first drops the previous run; the settings store rereads the file each
    // time.
    EndRun();
    settings_ = std::make_unique<Settings>(SettingsPath());
    MainFormServices services;
    services.settings = settings_.get();
    services.install_dir = InstallDir();
    services.drives = &drives;
    services.messages = &messages;
    services.printer = &printer;
    services.search_input = search_input;
    services.open_address = [this](const std::string& address) { opened_address = address; };
    services.printer_setup = [this](QPrinter&) {
        ++printer_setups;
        // Declines the printer setup, so the printer keeps its PDF output.
        return false;
    };
    services.show_preview = [this](labels::RecordedPages& pages) {
        ++preview_calls;
        previews += int(pages.pages.size());
    };
    services.show_notification = [this](const std::string& caption, const std::string& text) {
        EXPECT_EQ(caption, "Zenolt");
        notifications.push_back(text);
    };
    services.choose_disk_image = [this] { return disk_image; };
    form_ = std::make_unique<TMainForm>(services);
    data_ = std::make_unique<TDataModule1>();
    form_->SetDataModule(data_.get());
}

void MainFormRig::EndRun() {
    // The window goes first, before the data module and settings it was given pointers to.
    form_.reset();
    data_.reset();
    settings_.reset();
}

void MainFormRig::ChooseDrive(const Drive& drive) {
    drives.drives = {drive};
    QMenu* tray_menu = form_->PopupMenu1();
    emit tray_menu->aboutToShow();  // the submenu is rebuilt as the menu opens
    for (QAction* item : form_->DriveMenu()->actions()) {
        if (item->text().toStdString() == drive.caption) {
            item->trigger();
            return;
        }
    }
    // Records a failure without aborting, so the test continues and reports what follows.
    ADD_FAILURE() << "no drive item " << drive.caption;
}

TDataModule1& MainFormRig::Checker() {
    // Created on first use and not reset by EndRun, so one reader serves the whole test.
    if (!checker_) {
        checker_ = std::make_unique<TDataModule1>();
        checker_->SetPathParameter(DataDir());
    }
    return *checker_;
}

}  // namespace zenolt::testing
