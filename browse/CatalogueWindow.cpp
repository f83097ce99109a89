/*
 * Runs the catalogue browser's main window: a disk tree on the left and, on the right, either a
 * folder tree beside an entry list or a page of find results, above a details pane. Selecting a
 * disk reads its contents from the catalogue into a shared DiskContents that feeds the folder and
 * entry models. Every change in the find bar restarts a background FindRunner, whose Found and
 * Finished signals fill the results page and the status bar. Menu, context-menu and key actions
 * run through Guard, which turns thrown exceptions into error messages. Actions that write to the
 * catalogue cancel any search first, then call Reload, which also runs when the window is
 * activated after the table files changed on disk.
 */
#include "browse/CatalogueWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "browse/DetailsPane.h"
#include "browse/DiskCounter.h"
#include "browse/DiskExport.h"
#include "browse/DiskTreeModel.h"
#include "browse/FindResults.h"
#include "platform/MessageService.h"
#include "store/Catalogue.h"

namespace zenolt::browse {

namespace {

// Caption of the error messages that Guard shows.
constexpr const char* kCaption = "Zenolt";

// Converts a UTF-8 std::string into a QString for display.
QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// Builds a read-only tree view that selects one whole row at a time. Uniform row heights let Qt
// size rows without measuring each one, which matters for large folders.
QTreeView* MakeView(QWidget* parent, const char* name, QAbstractItemModel* model) {
    auto* view = new QTreeView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setModel(model);
    view->setUniformRowHeights(true);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAllColumnsShowFocus(true);
    return view;
}

// A blank field means no date bound: *date is reset to a default DbfDate and the call succeeds.
// Otherwise only yyyy-MM-dd is accepted, so " 2021-03-04 " gives DbfDate{2021, 3, 4} and
// "04.03.2021" returns false.
bool ParseDate(const QString& text, DbfDate* date) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        *date = {};
        return true;
    }
    const QDate parsed = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    if (!parsed.isValid()) return false;
    *date = DbfDate{parsed.year(), parsed.month(), parsed.day()};
    return true;
}

}  // namespace

// Spaces are dropped anywhere in the text, and one trailing K, M, G or T (any case) multiplies by
// 2^10, 2^20, 2^30 or 2^40. For example "15 M" becomes "15M", the factor is 1048576, and the
// result is 15728640. Blank text gives nullopt with *ok true, meaning no bound. "K" alone, "1.5M"
// or "12X" set *ok false.
std::optional<int64_t> ParseSize(const std::string& text, bool* ok) {
    *ok = true;
    std::string t;
    for (char c : text) {
        if (c != ' ') t += c;
    }
    if (t.empty()) return std::nullopt;
    int64_t factor = 1;
    switch (t.back()) {
        case 'k':
        case 'K':
            factor = int64_t(1) << 10;
            break;
        case 'm':
        case 'M':
            factor = int64_t(1) << 20;
            break;
        case 'g':
        case 'G':
            factor = int64_t(1) << 30;
            break;
        case 't':
        case 'T':
            factor = int64_t(1) << 40;
            break;
    }
    if (factor != 1) t.pop_back();
    // At most 15 digits, so std::stoll never sees a number beyond int64 range.
    if (t.empty() || t.size() > 15 || t.find_first_not_of("0123456789") != std::string::npos) {
        *ok = false;
        return std::nullopt;
    }
    return std::stoll(t) * factor;
}

// ---- dialogs

bool QtBrowseDialogs::AskText(const std::string& caption, const std::string& prompt,
                              std::string* text) {
    // The dialog opens with the current *text filled in. *text changes only when the user
    // confirms.
    bool ok = false;
    const QString answer = QInputDialog::getText(parent_, Text(caption), Text(prompt),
                                                 QLineEdit::Normal, Text(*text), &ok);
    if (ok) *text = answer.toStdString();
    return ok;
}

// *chosen is the index selected when the non-editable list opens. The answer is mapped back with
// indexOf, so when two items share a text, the first of them is reported. The call returns false
// on cancel or when no index matches.
bool QtBrowseDialogs::ChooseItem(const std::string& caption, const std::string& prompt,
                                 const std::vector<std::string>& items, int* chosen) {
    QStringList list;
    for (const std::string& item : items) list << Text(item);
    bool ok = false;
    const QString answer =
        QInputDialog::getItem(parent_, Text(caption), Text(prompt), list, *chosen, false, &ok);
    if (ok) *chosen = int(list.indexOf(answer));
    return ok && *chosen >= 0;
}

// *path is offered as the starting file name. An empty answer from the dialog means the user
// cancelled, and *path is left unchanged.
bool QtBrowseDialogs::AskSaveFile(const std::string& caption, const std::string& filter,
                                  std::string* path) {
    const QString file =
        QFileDialog::getSaveFileName(parent_, Text(caption), Text(*path), Text(filter));
    if (file.isEmpty()) return false;
    *path = file.toStdString();
    return true;
}

// ---- the window

CatalogueWindow::CatalogueWindow(const CatalogueWindowServices& services, QWidget* parent)
    : QMainWindow(parent), services_(services) {
    setObjectName(QStringLiteral("CatalogueWindow"));
    setWindowTitle(QStringLiteral("Catalogue - Zenolt"));
    // Missing dialog or finder services are replaced by ones the window owns. The finder must
    // exist before runner_ is built on it below, and services_.catalogue must already be set.
    if (services_.dialogs == nullptr) {
        own_dialogs_ = std::make_unique<QtBrowseDialogs>(this);
        services_.dialogs = own_dialogs_.get();
    }
    if (services_.finder == nullptr) {
        own_finder_ = std::make_unique<CatalogueEntryFinder>(*services_.catalogue);
        services_.finder = own_finder_.get();
    }
    disk_model_ = new DiskTreeModel(this);
    folder_model_ = new FolderTreeModel(this);
    entry_model_ = new EntryListModel(this);
    result_model_ = new FindResultsModel(this);
    runner_ = new FindRunner(*services_.finder, this);

    disk_view_ = MakeView(this, "DiskView", disk_model_);
    folder_view_ = MakeView(this, "FolderView", folder_model_);
    entry_view_ = MakeView(this, "EntryView", entry_model_);
    result_view_ = MakeView(this, "ResultView", result_model_);
    result_view_->setRootIsDecorated(false);
    // Few rows on the left: sized to their contents. A folder may hold tens of thousands of
    // entries: widths from the font, not from every row.
    disk_view_->header()->setStretchLastSection(false);
    disk_view_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    disk_view_->header()->setSectionResizeMode(DiskTreeModel::kTitle, QHeaderView::Stretch);
    // Width of one digit in the window font. It is the unit for the fixed column widths below, so
    // a size column of 10 is ten digits wide.
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    entry_view_->header()->setStretchLastSection(false);
    entry_view_->header()->setSectionResizeMode(EntryListModel::kName, QHeaderView::Stretch);
    const std::pair<int, int> entry_widths[] = {{EntryListModel::kSize, 10},
                                                {EntryListModel::kDate, 11},
                                                {EntryListModel::kAttributes, 8},
                                                {EntryListModel::kKind, 8}};
    for (const auto& [column, chars] : entry_widths)
        entry_view_->setColumnWidth(column, chars * digit);
    // A click on a column title sorts; until then the disk's own order.
    entry_view_->header()->setSortIndicator(-1, Qt::AscendingOrder);
    entry_view_->setSortingEnabled(true);
    const std::pair<int, int> result_widths[] = {{FindResultsModel::kName, 24},
                                                 {FindResultsModel::kPath, 40},
                                                 {FindResultsModel::kDisk, 16},
                                                 {FindResultsModel::kBox, 12},
                                                 {FindResultsModel::kSize, 10}};
    for (const auto& [column, chars] : result_widths)
        result_view_->setColumnWidth(column, chars * digit);
    details_ = new DetailsPane(this);

    auto* browse = new QSplitter(Qt::Horizontal);
    browse->addWidget(folder_view_);
    browse->addWidget(entry_view_);
    browse->setStretchFactor(1, 2);
    // Page 0 is the browse splitter and page 1 is the result list. ShowResultsPage depends on this
    // order.
    pages_ = new QStackedWidget;
    pages_->addWidget(browse);
    pages_->addWidget(result_view_);
    auto* right = new QSplitter(Qt::Vertical);
    right->addWidget(pages_);
    right->addWidget(details_);
    right->setStretchFactor(0, 3);
    right->setSizes({460, 160});
    auto* main = new QSplitter(Qt::Horizontal);
    main->addWidget(disk_view_);
    main->addWidget(right);
    main->setStretchFactor(1, 3);
    main->setSizes({280, 820});
    // The entry list gets the room: its names are what the user reads.
    browse->setSizes({200, 640});
    setCentralWidget(main);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("StatusText"));
    progress_ = new QProgressBar;
    // A 0..0 range makes the bar show busy motion instead of a percentage.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(120);
    progress_->hide();
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    cancel_->setObjectName(QStringLiteral("CancelWork"));
    cancel_->hide();
    statusBar()->addWidget(status_, 1);
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelWork(); });

    BuildFindBar();
    BuildMenus();

    // Disk selection is guarded because opening a disk reads the catalogue and may throw. Folder
    // selection only switches between contents already in memory.
    connect(disk_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { Guard([this] { DiskSelected(); }); });
    connect(folder_view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { FolderSelected(); });
    connect(entry_view_, &QTreeView::activated, this,
            [this](const QModelIndex& i) { Guard([this, i] { ActivateEntry(i); }); });
    connect(result_view_, &QTreeView::activated, this,
            [this](const QModelIndex& i) { Guard([this, i] { ActivateResult(i); }); });
    // Hits arrive in batches while the search runs, and the status bar shows the running total.
    connect(runner_, &FindRunner::Found, this, [this](std::vector<FoundHit> hits) {
        result_model_->Append(std::move(hits));
        status_->setText(QStringLiteral("%1 found, searching...").arg(result_model_->rowCount()));
    });
    // An error message replaces the count. searchFinished tells outside listeners that the search
    // has stopped, whether it completed, was cancelled or failed.
    connect(runner_, &FindRunner::Finished, this, [this](bool cancelled, const QString& error) {
        progress_->hide();
        cancel_->hide();
        const int n = result_model_->rowCount();
        QString text = QStringLiteral("%1 found").arg(n);
        if (cancelled) text += QStringLiteral(" (cancelled)");
        if (!error.isEmpty()) text = QStringLiteral("The search failed: ") + error;
        status_->setText(text);
        emit searchFinished();
    });

    // The filter handles Delete, Return/Enter and Escape on these widgets. The folder view is not
    // watched.
    for (QTreeView* view : {disk_view_, entry_view_, result_view_}) view->installEventFilter(this);
    find_edit_->installEventFilter(this);
    // Counts entries per disk in the background. Each result is matched back to its disk row by
    // title.
    counter_ = new DiskCounter(this);
    connect(counter_, &DiskCounter::Counted, this, [this](const QString& title, uint count) {
        disk_model_->SetCount(title.toStdString(), count);
    });

    // Roomy, but never wider than the screen.
    QSize size(1100, 700);
    // The default size is shrunk to 95% of the primary screen's free area when it would not fit.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.95);
    }
    resize(size);
    // In the disk tree, top-level rows are boxes and disks are their children. The loop picks the
    // first child of the first box that has one, so a disk shows at once when the catalogue has
    // any.
    Guard([this] {
        Reload();
        // The first disk shows at once.
        if (SelectedDisk().empty() && disk_model_->DiskCount() > 0) {
            for (int g = 0; g < disk_model_->rowCount(); ++g) {
                const QModelIndex first = disk_model_->index(0, 0, disk_model_->index(g, 0));
                if (first.isValid()) {
                    disk_view_->setCurrentIndex(first);
                    break;
                }
            }
        }
    });
}

CatalogueWindow::~CatalogueWindow() {
    // The threads end before the models they report to.
    counter_->Cancel();
    runner_->Cancel();
}

// Creates the find toolbar: text, option toggles, scope, and size and date bounds. Each of these
// feeds CurrentFindOptions and restarts the search when it changes.
void CatalogueWindow::BuildFindBar() {
    auto* bar = addToolBar(QStringLiteral("Find"));
    bar->setObjectName(QStringLiteral("FindBar"));
    bar->setMovable(false);
    find_edit_ = new QLineEdit;
    find_edit_->setObjectName(QStringLiteral("FindEdit"));
    find_edit_->setPlaceholderText(
        QStringLiteral("Find in the catalogue (Ctrl+F); * and ? as wildcards"));
    find_edit_->setClearButtonEnabled(true);
    bar->addWidget(find_edit_);

    auto* options = new QToolButton;
    options->setObjectName(QStringLiteral("FindOptions"));
    options->setText(QStringLiteral("Options"));
    options->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(options);
    // Adds a checkable entry with its initial state to the Options popup.
    const auto check = [menu](const char* text, bool on) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        a->setChecked(on);
        return a;
    };
    opt_case_ = check("Match case", false);
    opt_whole_ = check("Whole name", false);
    menu->addSeparator();
    opt_files_ = check("Files", true);
    opt_folders_ = check("Folders", true);
    opt_archived_ = check("Archive entries", true);
    options->setMenu(menu);
    bar->addWidget(options);

    // The index order 0, 1, 2 (whole catalogue, box, disk) is what CurrentFindOptions reads.
    scope_ = new QComboBox;
    scope_->setObjectName(QStringLiteral("FindScope"));
    scope_->addItems({QStringLiteral("Whole catalogue"), QStringLiteral("Selected box"),
                      QStringLiteral("Selected disk")});
    bar->addWidget(scope_);
    const auto field = [bar](const char* name, const char* hint, int width) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(QString::fromLatin1(hint));
        edit->setFixedWidth(width);
        bar->addWidget(edit);
        return edit;
    };
    min_size_ = field("MinSize", "min size", 70);
    max_size_ = field("MaxSize", "max size", 70);
    after_ = field("After", "after YYYY-MM-DD", 120);
    before_ = field("Before", "before YYYY-MM-DD", 120);

    // Every keystroke starts a new search; the one running is cancelled.
    connect(find_edit_, &QLineEdit::textChanged, this, [this] { Guard([this] { StartFind(); }); });
    for (QAction* a : {opt_case_, opt_whole_, opt_files_, opt_folders_, opt_archived_}) {
        connect(a, &QAction::toggled, this, [this] { Guard([this] { StartFind(); }); });
    }
    connect(scope_, &QComboBox::currentIndexChanged, this,
            [this] { Guard([this] { StartFind(); }); });
    // Size and date fields restart the search only when editing finishes, so a half-typed value
    // such as "2021-0" is not parsed and reported as an error.
    for (QLineEdit* e : {min_size_, max_size_, after_, before_}) {
        connect(e, &QLineEdit::editingFinished, this, [this] { Guard([this] { StartFind(); }); });
    }
    // Return in the find field moves to the first hit, if there is one.
    connect(find_edit_, &QLineEdit::returnPressed, this, [this] {
        if (result_model_->rowCount() > 0) {
            result_view_->setFocus();
            result_view_->setCurrentIndex(result_model_->index(0, 0));
        }
    });
}

// Builds the Disk, Entry and Find menus. Every action is routed through Guard. The Disk and Entry
// menus are also used as context menus.
void CatalogueWindow::BuildMenus() {
    QMenu* disk = menuBar()->addMenu(QStringLiteral("&Disk"));
    disk->setObjectName(QStringLiteral("DiskMenu"));
    const auto add = [this](QMenu* menu, const char* text, const char* name,
                            std::function<void()> action, QKeySequence keys = {}) {
        QAction* a = menu->addAction(QString::fromLatin1(text));
        a->setObjectName(QString::fromLatin1(name));
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [this, action] { Guard(action); });
        return a;
    };
    add(
        disk, "&Print label", "PrintLabel", [this] { PrintLabel(false); }, QKeySequence::Print);
    add(disk, "Pre&view", "PreviewLabel", [this] { PrintLabel(true); });
    add(
        disk, "&Rename...", "RenameDisk", [this] { RenameDisk(); }, QKeySequence(Qt::Key_F2));
    add(disk, "&Move to box...", "MoveDisk", [this] { MoveDiskToBox(); });
    add(disk, "&Delete", "DeleteDisk", [this] { DeleteDisk(); });
    add(disk, "&Export...", "ExportDisk", [this] { ExportDisk(); });
    disk->addSeparator();
    add(
        disk, "Re&load", "Reload", [this] { Reload(true); }, QKeySequence::Refresh);
    add(
        disk, "&Close", "CloseWindow", [this] { close(); }, QKeySequence::Close);
    QMenu* entry = menuBar()->addMenu(QStringLiteral("&Entry"));
    entry->setObjectName(QStringLiteral("EntryMenu"));
    add(entry, "&Copy path", "CopyPath", [this] { CopyPath(); });
    add(entry, "Find &duplicates", "FindDuplicates", [this] { FindDuplicates(); });
    add(entry, "&Delete", "DeleteEntry", [this] { DeleteEntry(); });
    QMenu* find = menuBar()->addMenu(QStringLiteral("&Find"));
    add(
        find, "&Find...", "FocusFind", [this] { FocusFind(); }, QKeySequence::Find);

    // The same menus on a right click.
    disk_view_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The Disk menu opens only over a disk row; a box row or empty space shows nothing.
    connect(disk_view_, &QWidget::customContextMenuRequested, this, [this, disk](const QPoint& at) {
        if (disk_model_->DiskAt(disk_view_->indexAt(at))) {
            disk->exec(disk_view_->viewport()->mapToGlobal(at));
        }
    });
    entry_view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(entry_view_, &QWidget::customContextMenuRequested, this,
            [this, entry](const QPoint& at) {
                if (entry_view_->indexAt(at).isValid()) {
                    entry->exec(entry_view_->viewport()->mapToGlobal(at));
                }
            });
}

// Only std::exception is caught. When no message service is set, the error is dropped silently and
// the window keeps running.
void CatalogueWindow::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        if (services_.messages) {
            services_.messages->ShowMessage(kCaption, e.what(), MessageKind::kError);
        }
    }
}

// Produces a "size:time;" string for each of the four table files, with 0:0 for a file that cannot
// be read. Comparing two stamps shows whether any file changed between a Reload and a later
// activation.
std::string CatalogueWindow::CatalogueStamp() const {
    // Sizes and change times of the tables: any writer changes one of them.
    namespace fs = std::filesystem;
    std::string stamp;
    std::error_code error;
    for (const char* name : {"Boxes.dbf", "Disks.dbf", "Disks.fpt", "Files.dbf"}) {
        const fs::path path = fs::path(services_.catalogue->DataDir()) / name;
        const auto size = fs::file_size(path, error);
        const auto time = fs::last_write_time(path, error);
        stamp += std::to_string(error ? 0 : size) + ":" +
                 std::to_string(error ? 0 : time.time_since_epoch().count()) + ";";
    }
    return stamp;
}

// The selected disk, the open disk, its folder and its entry are noted before the disk model is
// reloaded, and then restored by title and index. recount is passed to DiskTreeModel::Load
// inverted. Disks left uncounted are then handed to the background counter.
void CatalogueWindow::Reload(bool recount) {
    const std::string selected = SelectedDisk();
    const std::string open = contents_ ? contents_->title() : std::string();
    stamp_ = CatalogueStamp();
    {
        // The reader is closed at the end of this block, before any view reacts to the new data.
        CatalogueReader catalogue = services_.catalogue->Read();
        disk_model_->Load(catalogue, !recount);
        catalogue.Close();
    }
    disk_view_->expandAll();
    status_->setText(QStringLiteral("%1 disks").arg(disk_model_->DiskCount()));
    if (!disk_model_->CountsKnown()) {
        counter_->Start(services_.catalogue->DataDir(), disk_model_->UncountedDisks());
    }
    if (!selected.empty() && disk_model_->IndexOfDisk(selected).isValid()) {
        SelectDiskInTree(selected);
    }
    // The folder and entry are read before OpenDisk, because OpenDisk switches the entry list back
    // to folder 0.
    if (!open.empty()) {
        // The open disk again, at the same folder when it is still there.
        const int folder = entry_model_->Folder();
        const int entry = SelectedEntry();
        // The disk was deleted or renamed elsewhere; OpenDisk has already cleared the panes.
        if (!OpenDisk(open)) return;
        // The old folder index is used only while it is still in range for the new contents.
        if (folder >= 0 && folder < int(contents_->folders().size())) {
            folder_view_->setCurrentIndex(folder_model_->IndexOfFolder(folder));
            if (entry >= 0) SelectEntry(entry);
        }
    }
}

void CatalogueWindow::closeEvent(QCloseEvent* event) {
    // Nothing runs on for a window nobody looks at.
    runner_->Cancel();
    QMainWindow::closeEvent(event);
}

// Reloads on activation only when a table file changed and no search is running.
void CatalogueWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        CatalogueStamp() != stamp_ && !runner_->Running()) {
        Guard([this] { Reload(true); });
    }
}

// Empty when the current row is a box or nothing is selected.
std::string CatalogueWindow::SelectedDisk() const {
    const DiskRow* disk = disk_model_->DiskAt(disk_view_->currentIndex());
    return disk ? disk->diskname : std::string();
}

void CatalogueWindow::SelectDiskInTree(const std::string& title) {
    const QModelIndex at = disk_model_->IndexOfDisk(title);
    if (!at.isValid()) return;
    disk_view_->expand(at.parent());
    disk_view_->setCurrentIndex(at);
}

// Reopens the disk only when it is not already open. This also stops the reselection made inside
// OpenDisk from reading the disk a second time.
void CatalogueWindow::DiskSelected() {
    const std::string title = SelectedDisk();
    if (title.empty()) {
        details_->Show(std::nullopt);
        return;
    }
    if (!contents_ || contents_->title() != title) OpenDisk(title);
}

// Reads the whole disk into a fresh DiskContents, passing the entry count the disk model knows (0
// when not yet counted). contents_ is replaced only on success. A deleted disk counts as missing:
// the folder, entry and details panes are emptied and false is returned.
bool CatalogueWindow::OpenDisk(const std::string& title) {
    std::optional<DiskRow> disk;
    auto contents = std::make_shared<DiskContents>();
    {
        CatalogueReader catalogue = services_.catalogue->Read();
        disk = catalogue.Disk(title);
        if (disk && !disk->deleted) {
            const std::optional<uint32_t> count = disk_model_->EntryCount(disk->diskname);
            *contents = DiskContents::Read(catalogue, disk->diskname, count.value_or(0));
        }
        catalogue.Close();
    }
    if (!disk || disk->deleted) {
        contents_.reset();
        folder_model_->SetContents(nullptr);
        entry_model_->SetFolder(nullptr, -1);
        details_->Show(std::nullopt);
        return false;
    }
    // Assigned before the tree selection is touched below, so that DiskSelected sees this disk as
    // already open.
    contents_ = std::move(contents);
    folder_model_->SetContents(contents_);
    ShowResultsPage(false);
    const QModelIndex root = folder_model_->IndexOfFolder(0);
    folder_view_->expand(root);
    // Selecting the root may leave the entry list unchanged, because FolderSelected skips a folder
    // index it already shows. The next line therefore sets folder 0 explicitly.
    folder_view_->setCurrentIndex(root);
    entry_model_->SetFolder(contents_, 0);
    details_->Show(disk, uint32_t(contents_->RecordCount()));
    if (SelectedDisk() != disk->diskname) SelectDiskInTree(disk->diskname);
    status_->setText(QStringLiteral("%1: %2 entries")
                         .arg(Text(disk->diskname))
                         .arg(QLocale().toString(qulonglong(contents_->RecordCount()))));
    return true;
}

// Skips the refill when the same folder index already shows rows. An empty list is always
// refilled.
void CatalogueWindow::FolderSelected() {
    const int folder = folder_model_->FolderAt(folder_view_->currentIndex());
    if (folder == entry_model_->Folder() && entry_model_->rowCount() > 0) return;
    entry_model_->SetFolder(contents_, folder);
}

// Negative when no entry row is current.
int CatalogueWindow::SelectedEntry() const {
    return entry_model_->EntryAt(entry_view_->currentIndex());
}

void CatalogueWindow::SelectEntry(int entry) {
    const QModelIndex at = entry_model_->IndexOfEntry(entry);
    if (!at.isValid()) return;
    // An entry shown inside an archive sits under its archive's row, which has to be expanded
    // first.
    if (at.parent().isValid()) entry_view_->expand(at.parent());
    entry_view_->setCurrentIndex(at);
    entry_view_->scrollTo(at);
}

// Activating a folder entry selects that folder in the folder tree. Activating an entry with
// archived contents toggles its row open or closed.
void CatalogueWindow::ActivateEntry(const QModelIndex& index) {
    const int entry = entry_model_->EntryAt(index);
    if (entry < 0 || !contents_) return;
    const DiskEntry& e = contents_->entries()[size_t(entry)];
    if (e.IsFolder()) {
        const QModelIndex folder = folder_model_->IndexOfFolder(e.as_folder);
        folder_view_->expand(folder.parent());
        folder_view_->setCurrentIndex(folder);
    } else if (!e.inside.empty()) {
        entry_view_->setExpanded(index.siblingAtColumn(0),
                                 !entry_view_->isExpanded(index.siblingAtColumn(0)));
    }
}

// Opens the hit's disk and maps its record number to an entry. When the record is no longer among
// the entries, the disk stays open with nothing selected and true is still returned. All ancestors
// of the entry's folder are expanded so it can be shown.
bool CatalogueWindow::OpenHit(const FoundHit& hit) {
    if (!OpenDisk(hit.disk)) return false;
    const int entry = contents_->EntryOfRecNo(hit.recno);
    if (entry < 0) return true;
    const DiskEntry& e = contents_->entries()[size_t(entry)];
    const QModelIndex folder = folder_model_->IndexOfFolder(e.folder);
    for (QModelIndex up = folder.parent(); up.isValid(); up = up.parent()) folder_view_->expand(up);
    folder_view_->setCurrentIndex(folder);
    SelectEntry(entry);
    entry_view_->setFocus();
    return true;
}

void CatalogueWindow::ActivateResult(const QModelIndex& index) {
    const FoundHit* hit = result_model_->HitAt(index);
    if (hit == nullptr) return;
    const FoundHit copy = *hit;
    if (!OpenHit(copy)) {
        status_->setText(QStringLiteral("%1 is no longer catalogued").arg(Text(copy.disk)));
    }
}

void CatalogueWindow::ShowResultsPage(bool results) { pages_->setCurrentIndex(results ? 1 : 0); }

// Collects the find bar into FindOptions. A size or date that does not parse throws a ZenoltError
// with an InvalidArgument status, which the calling Guard shows.
FindOptions CatalogueWindow::CurrentFindOptions() const {
    FindOptions o;
    o.text = find_edit_->text().toStdString();
    o.match_case = opt_case_->isChecked();
    o.whole_name = opt_whole_->isChecked();
    o.files = opt_files_->isChecked();
    o.folders = opt_folders_->isChecked();
    o.archived = opt_archived_->isChecked();
    bool ok = true;
    o.min_size = ParseSize(min_size_->text().toStdString(), &ok);
    if (!ok)
        throw ZenoltError(Status::InvalidArgument("The smallest size is not a size: " +
                                                  min_size_->text().toStdString()));
    o.max_size = ParseSize(max_size_->text().toStdString(), &ok);
    if (!ok)
        throw ZenoltError(Status::InvalidArgument("The largest size is not a size: " +
                                                  max_size_->text().toStdString()));
    if (!ParseDate(after_->text(), &o.after) || !ParseDate(before_->text(), &o.before)) {
        throw ZenoltError(Status::InvalidArgument("Dates are written YYYY-MM-DD."));
    }
    // "Selected box" uses the box at the current row, or the box of the disk there. When nothing
    // is selected, o.box keeps its default.
    if (scope_->currentIndex() == 1) {
        const QModelIndex at = disk_view_->currentIndex();
        if (auto box = disk_model_->BoxAt(at)) {
            o.box = *box;
        } else if (const DiskRow* disk = disk_model_->DiskAt(at)) {
            o.box = disk->boxname;
        }
    } else if (scope_->currentIndex() == 2) {
        o.disk = SelectedDisk();
    }
    return o;
}

bool CatalogueWindow::Searching() const { return runner_->Running(); }

// Results are cleared first. Empty text then cancels the search and returns to browsing. When
// options are invalid, CurrentFindOptions throws before the page switch, leaving the list empty
// and the search not started.
void CatalogueWindow::StartFind() {
    result_model_->Clear();
    if (find_edit_->text().isEmpty()) {
        runner_->Cancel();
        ShowResultsPage(false);
        progress_->hide();
        cancel_->hide();
        status_->clear();
        return;
    }
    const FindOptions options = CurrentFindOptions();
    ShowResultsPage(true);
    status_->setText(QStringLiteral("Searching..."));
    progress_->show();
    cancel_->show();
    runner_->Start(options);
}

void CatalogueWindow::CancelWork() { runner_->Cancel(); }

void CatalogueWindow::FocusFind() {
    find_edit_->setFocus();
    find_edit_->selectAll();
}

// Any running search is cancelled before the label service runs.
void CatalogueWindow::PrintLabel(bool preview) {
    const std::string title = SelectedDisk();
    if (title.empty() || !services_.label) return;
    runner_->Cancel();
    services_.label(title, preview);
}

// After renaming, the tree selects the title read back from the catalogue, and falls back to the
// typed one when that lookup fails. contents_ is reset so Reload does not try to reopen the old
// title.
void CatalogueWindow::RenameDisk() {
    const std::string title = SelectedDisk();
    if (title.empty()) return;
    std::string new_title = title;
    if (!services_.dialogs->AskText("Rename disk", "New title of \"" + title + "\":", &new_title)) {
        return;
    }
    runner_->Cancel();
    CatalogueWriter catalogue = services_.catalogue->Write();
    catalogue.RenameDisk(title, new_title);
    const std::string stored =
        catalogue.Disk(new_title) ? catalogue.Disk(new_title)->diskname : new_title;
    catalogue.Close();
    contents_.reset();
    Reload();
    SelectDiskInTree(stored);
}

// Item 0 is DiskTreeModel::kNoBox and is stored as an empty box name. The disk's current box is
// preselected. The title is copied because Reload replaces the row that disk points into.
void CatalogueWindow::MoveDiskToBox() {
    const DiskRow* disk = disk_model_->DiskAt(disk_view_->currentIndex());
    if (disk == nullptr) return;
    const std::string title = disk->diskname;
    std::vector<std::string> items = {DiskTreeModel::kNoBox};
    int chosen = 0;
    for (const std::string& box : disk_model_->BoxNames()) {
        if (box == disk->boxname) chosen = int(items.size());
        items.push_back(box);
    }
    if (!services_.dialogs->ChooseItem("Move to box", "Storage box for \"" + title + "\":", items,
                                       &chosen)) {
        return;
    }
    runner_->Cancel();
    CatalogueWriter catalogue = services_.catalogue->Write();
    catalogue.MoveDiskToBox(title, chosen <= 0 ? std::string() : items[size_t(chosen)]);
    catalogue.Close();
    Reload();
    SelectDiskInTree(title);
}

// The panes are emptied and contents_ is reset before Reload, so the deleted disk is not reopened.
void CatalogueWindow::DeleteDisk() {
    const std::string title = SelectedDisk();
    if (title.empty()) return;
    if (!services_.messages->Confirm("Confirm", kDeleteQuestion)) return;
    runner_->Cancel();
    CatalogueWriter catalogue = services_.catalogue->Write();
    catalogue.DeleteDisk(title);
    catalogue.Close();
    contents_.reset();
    folder_model_->SetContents(nullptr);
    entry_model_->SetFolder(nullptr, -1);
    details_->Show(std::nullopt);
    Reload();
    status_->setText(QStringLiteral("\"%1\" deleted").arg(Text(title)));
}

// The JSON filter is offered only when an export service is set; without it the disk is written as
// CSV here.
void CatalogueWindow::ExportDisk() {
    const std::string title = SelectedDisk();
    if (title.empty()) return;
    std::string path = title + ".csv";
    const bool json = bool(services_.export_disk);
    if (!services_.dialogs->AskSaveFile(
            "Export disk", json ? "CSV (*.csv);;JSON lines (*.json)" : "CSV (*.csv)", &path)) {
        return;
    }
    runner_->Cancel();
    if (services_.export_disk) {
        services_.export_disk(title, path);
    } else {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out) throw ZenoltError(Status::IoError(path + ": cannot be written"));
        CatalogueReader catalogue = services_.catalogue->Read();
        ExportDiskCsv(catalogue, title, out);
        catalogue.Close();
        out.close();
        // Closing flushes the file, so a write that fails late is still reported.
        if (!out) throw ZenoltError(Status::IoError(path + ": cannot be written"));
    }
    status_->setText(QStringLiteral("\"%1\" exported to %2").arg(Text(title), Text(path)));
}

void CatalogueWindow::CopyPath() {
    const int entry = SelectedEntry();
    if (entry < 0 || !contents_) return;
    QGuiApplication::clipboard()->setText(Text(contents_->PathOf(entry)));
    status_->setText(QStringLiteral("Copied %1").arg(Text(contents_->PathOf(entry))));
}

// The name lookup goes through the FILENAME index. A hit must also match the size and be a
// different record from the selected entry. The matches fill the results page directly, without a
// running search. Folders are skipped.
void CatalogueWindow::FindDuplicates() {
    const int entry = SelectedEntry();
    if (entry < 0 || !contents_) return;
    const DiskEntry& e = contents_->entries()[size_t(entry)];
    if (e.IsFolder()) return;
    runner_->Cancel();
    // The FILENAME index finds the same name at once; the size must agree too.
    std::vector<FoundHit> hits;
    {
        CatalogueReader catalogue = services_.catalogue->Read();
        FileRecord r;
        for (TableCursor f = catalogue.FindFiles(e.name); !f.Eof(); f.Next()) {
            f.ReadFile(&r);
            if (r.filename != e.name || r.size != e.size || f.RecNo() == e.recno) continue;
            FoundHit hit;
            hit.recno = f.RecNo();
            hit.disk = r.diskname;
            hit.box = r.boxname;
            hit.name = r.filename;
            hit.path = r.subdirectory + r.filename;
            hit.size = r.size;
            hit.date = r.datetime;
            // A record whose comments start with kArchivedWithin is flagged as archived.
            hit.archived = r.comments.starts_with(kArchivedWithin);
            hits.push_back(std::move(hit));
        }
        catalogue.Close();
    }
    const size_t n = hits.size();
    result_model_->Clear();
    result_model_->Append(std::move(hits));
    ShowResultsPage(true);
    status_->setText(QStringLiteral("%1 other copies of %2 (%3)")
                         .arg(n)
                         .arg(Text(e.name))
                         .arg(e.size ? Text(SizeWithUnits(*e.size)) : QString()));
}

// The record is read again through the writer. It is deleted only if it is not already deleted and
// still belongs to the open disk, so a catalogue changed since loading is not hit at the wrong
// record. The disk's count is forgotten so that Reload counts it again.
void CatalogueWindow::DeleteEntry() {
    const int entry = SelectedEntry();
    if (entry < 0 || !contents_) return;
    if (!services_.messages->Confirm("Confirm", kDeleteQuestion)) return;
    runner_->Cancel();
    const uint32_t recno = contents_->entries()[size_t(entry)].recno;
    CatalogueWriter catalogue = services_.catalogue->Write();
    bool deleted = false;
    if (std::optional<FileRecord> shown = catalogue.FileAt(recno, &deleted)) {
        if (!deleted && shown->diskname == contents_->title()) {
            deleted = catalogue.DeleteFile(recno, *shown);
        }
    }
    catalogue.Close();
    disk_model_->ForgetCount(contents_->title());
    Reload();
}

// Delete without modifiers deletes the selected disk or entry. Return or Enter on the disk tree
// opens the disk and moves focus to its entries. Escape in the find field or the result list
// clears a non-empty search, and the resulting textChanged returns the window to browsing. All
// other events pass through.
bool CatalogueWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (watched == disk_view_) {
                Guard([this] { DeleteDisk(); });
                return true;
            }
            if (watched == entry_view_) {
                Guard([this] { DeleteEntry(); });
                return true;
            }
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            watched == disk_view_) {
            Guard([this] {
                if (!SelectedDisk().empty() && OpenDisk(SelectedDisk())) entry_view_->setFocus();
            });
            return true;
        }
        if (key->key() == Qt::Key_Escape && (watched == result_view_ || watched == find_edit_) &&
            !find_edit_->text().isEmpty()) {
            find_edit_->clear();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace zenolt::browse
