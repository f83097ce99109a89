#pragma once
// TMainForm: the main window and the shell state the program shares. The window is created at
// start-up and only shown and hidden; it appears when the user picks a drive from the tray menu.
//
// Its handlers are split by subject: TMainForm.cpp (creation, closing, menus, buttons),
// DriveSelection.cpp (the Drive submenu and DriveItemClick), IconList.cpp (the icon list and
// Extract Icons), LabelCommands.cpp (the layout choice, Print and Preview).

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/MainFormWidgets.h"
#include "app/SettingsDirs.h"
#include "icons/IconListFiller.h"
#include "icons/TIcon.h"
#include "labels/LabelSheet.h"
#include "platform/Drives.h"

class QMenu;
class QPrinter;

namespace zenolt {

class ImageFileSystem;
class MessageService;
class SearchInput;
class Settings;
class CatalogueReader;
class TDataModule1;
class TFastFindForm;
class THelpWindow;
namespace browse {
class CatalogueWindow;
}
struct ScanProgress;

namespace labels {
class TLabelReport;
class TLayoutLoader;
struct RecordedPages;
}  // namespace labels

// What the window works with, handed in by the program (or by a test).
struct MainFormServices {
    Settings* settings = nullptr;
    std::optional<std::string> install_dir;  // overrides "Install" for the run
    DriveService* drives = nullptr;
    MessageService* messages = nullptr;  // message boxes and the overwrite question
    SearchInput* search_input = nullptr;
    QPrinter* printer = nullptr;  // the run's one printer
    std::function<void(const std::string& address)> open_address;
    // Shows recorded pages in the preview window and returns when it closes.
    std::function<void(labels::RecordedPages& pages)> show_preview;
    // Asks for a printer and sets it up; false when cancelled.
    std::function<bool(QPrinter& printer)> printer_setup;
    // Shows a notification beside the tray icon; its click comes back as NotificationClicked.
    std::function<void(const std::string& caption, const std::string& text)> show_notification;
    // Asks for a disk image file ("Disk image..." of the Drive submenu); empty when cancelled.
    // Unset: a file dialog.
    std::function<std::string()> choose_disk_image;
};

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(const MainFormServices& services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Start-up steps 5 and 6: the data module and the quick-search window come after the window.
    void SetDataModule(TDataModule1* data_module);
    void SetFastFindForm(TFastFindForm* form) { FastFindForm = form; }
    void SetHelpWindow(THelpWindow* help) { help_ = help; }
    // The catalogue window, made on first use.
    browse::CatalogueWindow* CatalogueWindow();

    MainFormWidgets& Widgets() { return w_; }
    QMenu* PopupMenu1() const { return PopupMenu1_; }  // the tray icon's menu
    QMenu* DriveMenu() const { return Drive1_; }       // its "Drive" submenu

    // ---- shell state
    std::string InstallDir, LabelsDir, DataDir, IconsDir;
    std::string LastCataloguedTitle;
    bool CatalogueReady = false;
    std::string CurrentDriveRoot;  // mount point with "/", looked up at each use; "" = none
    DriveKind CurrentDriveKind = dkFloppy;
    labels::LabelSheetGeometry LabelSheetGeometry;

    // ---- handlers
    void FormCreate();
    void FormClose();
    void CancelBtnClick();
    void HelpBtnClick();
    void Help1Click();
    void Quit1Click();
    void Printer1Click();
    void About1Click();
    void StaticText3Click();  // opens the product web address
    void QuickSearch1Click();
    void Catalogue1Click();  // the catalogue window
    // The catalogue window with the disk open (a catalogued disk's notification was clicked).
    void ShowDiskInCatalogue(const QString& title);
    // Print (preview false) or Preview of a stored disk's label, with the layout proposed for
    // the kind it was catalogued as; nothing is catalogued.
    void LabelStoredDisk(const std::string& title, bool preview);
    // A stored disk's entries to path by the export command (JSON lines for ".json", else CSV).
    void ExportStoredDisk(const std::string& title, const std::string& path);

    void RebuildDriveMenu();
    // The storage box list of the Options page, from the catalogue; selects selected when listed.
    void FillBoxList(const std::string& selected);
    void AddBoxBtnClick();
    void RemoveBoxBtnClick();
    // image: the disk image chosen as this drive (DiskImageClick); null for a real drive.
    void DriveItemClick(const Drive& drive, std::shared_ptr<ImageFileSystem> image = nullptr);
    // "Disk image...": an ISO image chosen as if it were a mounted disk.
    void DiskImageClick();
    void FileIterator3FoundFile(const std::string& path);  // adds a layout to the label list

    void FileIterator2FoundFile(const std::string& path);  // adds a file's icons to ListView2
    void SpeedButton2Click();                              // Extract Icons
    void ListView2Click();  // the one selected icon becomes the label icon; none clears it
    const TIcon& SelectedIcon() const { return sel_icon_; }

    void LabelComboBoxChange();
    void PrintBtn1Click();   // Print (OKBtn)
    void PreviewBtnClick();  // Preview (BitBtn1)

    // The help context of the page showing (1101 to 1104).
    int CurrentHelpContext() const;

    // A drive had a medium mounted while the program runs (MountNotice.cpp): unless the Options
    // page turns it off, a notification proposes to catalogue it, or says it is catalogued.
    void DriveMounted(const Drive& drive);
    // The last notification was clicked: the drive is chosen as from the Drive submenu, or a
    // disk already catalogued opens in the catalogue window when one is connected.
    void NotificationClicked();
    // The text of the notification for a drive whose proposed title is title.
    std::string MountNoticeText(const Drive& drive, const std::string& title, bool catalogued);

signals:
    // The program ends when the main window closes.
    void closing();
    // Hook for the catalogue window: a notification for an inserted disk that is already
    // catalogued was clicked. While nothing is connected, the notification offers to catalogue
    // the disk again instead.
    void openDiskInCatalogue(const QString& title);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter on a button presses it; anywhere else but in the memo it presses the default button,
    // Print.
    void keyPressEvent(QKeyEvent* event) override;
    // Every click on the icon list, also one beside its items, reaches ListView2Click.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs a handler; an error's message is shown and the program goes on.
    void Guard(const std::function<void()>& handler);
    void FirstUsePreparation();
    void RefreshCounts(const CatalogueReader& catalogue);  // the status bar's record counts
    void SetSelectedIcon(const TIcon& icon);
    void AppendNewIcons();
    // The drive's root now; throws with a message naming the drive when nothing is mounted.
    std::string MountedRootOrThrow();
    // Both label commands; preview shows the pages instead of printing them.
    void RunLabelCommand(bool preview);
    // Moves BAND1 to the position chosen in RG; what keeps the label from printing there, if
    // anything.
    std::string PlaceOnSheet();
    // Shows the no-printer message when nothing can be printed; true then.
    bool SaidNoPrinter();
    // Catalogues the disk at root, or stores the description of the last one catalogued.
    void EnsureCatalogued(const std::string& root);
    // The archive bounds of the settings with the Options page's limit, which counts at once.
    ModernArchiveLimits ShownArchiveLimits() const;
    void ShowScanProgress(const ScanProgress& progress);
    // A stored disk of this title and kind, its record not deleted.
    bool IsCatalogued(const std::string& title, DriveKind kind);

    MainFormServices services_;
    MainFormWidgets w_;
    QMenu* PopupMenu1_ = nullptr;
    QMenu* Drive1_ = nullptr;
    TDataModule1* DataModule1 = nullptr;    // the catalogue
    TFastFindForm* FastFindForm = nullptr;  // the quick-search window
    THelpWindow* help_ = nullptr;
    std::unique_ptr<browse::CatalogueWindow> catalogue_window_;

    std::optional<Drive> current_drive_;
    std::shared_ptr<ImageFileSystem> image_;  // the chosen disk image; null for a drive
    IconListFiller filler_;
    size_t icons_shown_ = 0;  // items of the filler already in ListView2
    TIcon sel_icon_;
    std::unique_ptr<labels::TLabelReport> LabelReport1;    // the chosen layout, loaded
    std::unique_ptr<labels::TLayoutLoader> LayoutLoader1;  // loads it into LabelReport1
    bool closed_ = false;

    struct MountNotice {
        Drive drive;
        std::string title;
        bool catalogued = false;
    };
    std::optional<MountNotice> notice_;  // what the last notification offered
};

}  // namespace zenolt
