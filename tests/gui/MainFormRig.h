#pragma once
// A main window on the offscreen platform with everything it talks to replaced: a temporary
// install directory filled with the built-in layouts and icons, a settings file of its own, a
// fake drive whose root is a temporary folder, a recording message service and a PDF printer.
// A "run" is one window with its settings store and data module; a new run keeps the folders.

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "app/TMainForm.h"
#include "labels/ReportOutput.h"
#include "platform/Drives.h"
#include "search/SearchInput.h"
#include "store/Catalogue.h"
#include "tests/catalog/RecordingMessages.h"

namespace zenolt::testing {

// The application object, created once with HOME and the XDG folders in a temporary place.
void EnsureGuiApp();

// Builds a drive item of the fake service: a device, so the service answers root and label.
Drive FakeDevice(int type, DriveKind kind);

// Creates the application before any member of the rig needs it.
struct GuiAppFirst {
    GuiAppFirst() { EnsureGuiApp(); }
};

class MainFormRig : private GuiAppFirst {
public:
    MainFormRig();
    ~MainFormRig();

    std::string Root() const { return dir_.path().toStdString(); }
    std::string InstallDir() const { return Root() + "/install"; }
    std::string DataDir() const { return InstallDir() + "/data/"; }
    std::string DiskDir() const { return Root() + "/disk/"; }
    std::string SettingsPath() const { return Root() + "/Brennick.ini"; }
    std::string PdfPath() const { return Root() + "/printed.pdf"; }

    // Replaces the settings file before a run starts.
    void WriteSettingsFile(const std::string& text) const;
    std::string ReadSettingsFile() const;
    // A file below the disk's root (folders made as needed).
    void WriteDiskFile(const std::string& relative, const std::string& bytes) const;

    // Starts a run: a new settings store, data module and window.
    void StartRun();
    void EndRun();  // destroys the window without closing it
    TMainForm& Form() { return *form_; }
    MainFormWidgets& W() { return form_->Widgets(); }
    TDataModule1& Data() { return *data_; }  // the window's own data module

    // Chooses the drive through the tray menu's Drive submenu, as a user would.
    void ChooseDrive(const Drive& drive);

    // A catalogue reader of its own, for checking what the window stored.
    TDataModule1& Checker();

    FakeDriveService drives;
    RecordingMessages messages;
    QPrinter printer;
    int previews = 0;  // pages shown by show_preview, added up
    int preview_calls = 0;
    int printer_setups = 0;  // calls of printer_setup
    SearchInput* search_input = nullptr;
    std::string opened_address;
    std::vector<std::string> notifications;  // texts given to show_notification
    std::string disk_image;                  // what "Disk image..." is answered; empty: cancelled

private:
    QTemporaryDir dir_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<TDataModule1> data_;
    std::unique_ptr<TMainForm> form_;
    std::unique_ptr<TDataModule1> checker_;
};

}  // namespace zenolt::testing
