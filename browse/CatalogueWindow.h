#pragma once
// CatalogueWindow: browse the catalogue and find in it (the tray menu's "Catalogue",
// `zenolt --catalogue`).
//
//   find bar   text (Ctrl+F), options (case, whole name, files / folders / archive entries,
//              size and date ranges, whole catalogue / selected box / selected disk)
//   left       storage boxes with their disks, and "No box" (DiskTreeModel)
//   right      the selected disk's folders and the selected folder's entries (DiskModels), or
//              the find results while a search text is given; below, the disk's details
//   status     counts and messages; a progress bar with Cancel while a search runs
//
// The catalogue is opened only for each read or write and closed again: no lock is held while
// the user looks. When the window becomes active again and the catalogue's files changed (another
// command wrote), it reads them again, keeping the selection where it still exists.
//
// Actions on a disk: Print label, Preview, Rename, Move to box, Delete (asks first), Export (CSV).
// On an entry: Copy path, Find duplicates (the same name and size on other disks), Delete (asks
// first). Enter opens (a disk, a folder, a result); Delete deletes.

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/DiskModels.h"
#include "browse/EntryFinder.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace zenolt {
class MessageService;
}

namespace zenolt::browse {

class DetailsPane;
class DiskCounter;
class DiskTreeModel;
class FindResultsModel;
class FindRunner;

// The questions the window's actions ask, behind an interface so that tests can answer them.
class BrowseDialogs {
public:
    virtual ~BrowseDialogs() = default;
    virtual bool AskText(const std::string& caption, const std::string& prompt,
                         std::string* text) = 0;
    // *chosen: the item shown first on entry, the one chosen on return.
    virtual bool ChooseItem(const std::string& caption, const std::string& prompt,
                            const std::vector<std::string>& items, int* chosen) = 0;
    // *path: the proposed file on entry.
    virtual bool AskSaveFile(const std::string& caption, const std::string& filter,
                             std::string* path) = 0;
};

// The dialogs as Qt shows them.
class QtBrowseDialogs : public BrowseDialogs {
public:
    explicit QtBrowseDialogs(QWidget* parent) : parent_(parent) {}
    bool AskText(const std::string& caption, const std::string& prompt, std::string* text) override;
    bool ChooseItem(const std::string& caption, const std::string& prompt,
                    const std::vector<std::string>& items, int* chosen) override;
    bool AskSaveFile(const std::string& caption, const std::string& filter,
                     std::string* path) override;

private:
    QWidget* parent_;
};

struct CatalogueWindowServices {
    Catalogue* catalogue = nullptr;
    MessageService* messages = nullptr;
    BrowseDialogs* dialogs = nullptr;  // null: Qt's dialogs
    EntryFinder* finder = nullptr;     // null: the find engine on the catalogue
    // Prints (preview false) or previews a stored disk's label.
    std::function<void(const std::string& title, bool preview)> label;
    // Writes a disk's entries to path, as JSON lines when it ends in ".json", else CSV; throws
    // ZenoltError. Null: the window's own CSV (DiskExport.h).
    std::function<void(const std::string& title, const std::string& path)> export_disk;
};

class CatalogueWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char* kDeleteQuestion = "Delete record?";

    explicit CatalogueWindow(const CatalogueWindowServices& services, QWidget* parent = nullptr);
    ~CatalogueWindow() override;

    // Reads boxes and disks again (and the open disk), keeping the selection; recount: every
    // entry count is read again too (another program may have changed any disk).
    void Reload(bool recount = false);
    // Shows the disk (its root folder); false when it is not catalogued.
    bool OpenDisk(const std::string& title);
    // Opens the hit's disk with its folder and the entry selected.
    bool OpenHit(const FoundHit& hit);
    // The disk selected in the tree ("" for none) and the open disk's contents.
    std::string SelectedDisk() const;
    const SharedContents& OpenContents() const { return contents_; }
    int SelectedEntry() const;
    void SelectEntry(int entry);

    // Actions (the menus and keys call them; tests too).
    void PrintLabel(bool preview);
    void RenameDisk();
    void MoveDiskToBox();
    void DeleteDisk();
    void ExportDisk();
    void CopyPath();
    void FindDuplicates();
    void DeleteEntry();
    void FocusFind();
    void StartFind();   // with the find bar's text and options
    void CancelWork();  // the running search

    // For tests and the end-to-end run.
    QLineEdit* FindEdit() const { return find_edit_; }
    QTreeView* DiskView() const { return disk_view_; }
    QTreeView* FolderView() const { return folder_view_; }
    QTreeView* EntryView() const { return entry_view_; }
    QTreeView* ResultView() const { return result_view_; }
    DiskTreeModel* Disks() const { return disk_model_; }
    FolderTreeModel* Folders() const { return folder_model_; }
    EntryListModel* Entries() const { return entry_model_; }
    FindResultsModel* Results() const { return result_model_; }
    DetailsPane* Details() const { return details_; }
    QLabel* Status() const { return status_; }
    bool Searching() const;
    FindOptions CurrentFindOptions() const;

signals:
    void searchFinished();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFindBar();
    void BuildMenus();
    void Guard(const std::function<void()>& action);
    void DiskSelected();
    void FolderSelected();
    void ActivateEntry(const QModelIndex& index);
    void ActivateResult(const QModelIndex& index);
    void ShowResultsPage(bool results);
    std::string CatalogueStamp() const;
    void SelectDiskInTree(const std::string& title);

    CatalogueWindowServices services_;
    std::unique_ptr<BrowseDialogs> own_dialogs_;
    std::unique_ptr<EntryFinder> own_finder_;
    DiskTreeModel* disk_model_;
    FolderTreeModel* folder_model_;
    EntryListModel* entry_model_;
    FindResultsModel* result_model_;
    FindRunner* runner_;
    SharedContents contents_;
    std::string stamp_;

    QLineEdit* find_edit_ = nullptr;
    QAction* opt_case_ = nullptr;
    QAction* opt_whole_ = nullptr;
    QAction* opt_files_ = nullptr;
    QAction* opt_folders_ = nullptr;
    QAction* opt_archived_ = nullptr;
    QComboBox* scope_ = nullptr;
    QLineEdit* min_size_ = nullptr;
    QLineEdit* max_size_ = nullptr;
    QLineEdit* after_ = nullptr;
    QLineEdit* before_ = nullptr;
    QTreeView* disk_view_;
    QTreeView* folder_view_;
    QTreeView* entry_view_;
    QTreeView* result_view_;
    QStackedWidget* pages_;
    DetailsPane* details_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    DiskCounter* counter_;
};

// "12", "12K", "3M", "1G" (powers of 1024) as bytes; nullopt for "" and for what does not parse.
std::optional<int64_t> ParseSize(const std::string& text, bool* ok);

}  // namespace zenolt::browse
