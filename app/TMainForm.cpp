#include "app/TMainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include "app/AboutBox.h"
#include "app/HandlerGuard.h"
#include "app/KeyboardLink.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "app/WindowPlacement.h"
#include "browse/CatalogueWindow.h"
#include "help/HelpWindow.h"
#include "labels/LabelSheet.h"
#include "labels/TLabelReport.h"
#include "labels/TLayoutLoader.h"
#include "platform/MessageService.h"
#include "search/QuickSearch.h"
#include "search/SearchInput.h"
#include "search/TFastFindForm.h"
#include "store/Catalogue.h"
#include "zenolt_config.h"

namespace zenolt {

TMainForm::TMainForm(const MainFormServices& services, QWidget* parent)
    : QMainWindow(parent),
      services_(services),
      LabelReport1(std::make_unique<labels::TLabelReport>()),
      LayoutLoader1(std::make_unique<labels::TLayoutLoader>()) {
    setObjectName(QStringLiteral("MainForm"));
    w_ = BuildMainFormWidgets(this, QStringLiteral(ZENOLT_WEB_ADDRESS));
    SetSelectedIcon(TIcon::Default());

    PopupMenu1_ = new QMenu(this);
    PopupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    Drive1_ = PopupMenu1_->addMenu(tr("&Drive"));
    Drive1_->setObjectName(QStringLiteral("Drive1"));
    // The drives are asked for each time the menu opens: a stick appears when it is plugged in.
    // The tray menu enables or disables its Drive item; the submenu fills itself wherever it is
    // shown from (the fallback window shows it without the tray menu).
    connect(PopupMenu1_, &QMenu::aboutToShow, this,
            [this] { Guard([this] { RebuildDriveMenu(); }); });
    connect(Drive1_, &QMenu::aboutToShow, this, [this] { Guard([this] { RebuildDriveMenu(); }); });
    QAction* search = PopupMenu1_->addAction(tr("&Search"));
    search->setObjectName(QStringLiteral("QuickSearch1"));
    QAction* catalogue = PopupMenu1_->addAction(tr("&Catalogue"));
    catalogue->setObjectName(QStringLiteral("Catalogue1"));
    QAction* help = PopupMenu1_->addAction(tr("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    PopupMenu1_->addSeparator()->setObjectName(QStringLiteral("N1"));
    QAction* quit = PopupMenu1_->addAction(tr("&Quit"));
    quit->setObjectName(QStringLiteral("Quit1"));

    const auto guard = [this](void (TMainForm::*handler)()) {
        return [this, handler] { Guard([this, handler] { (this->*handler)(); }); };
    };
    connect(search, &QAction::triggered, this, guard(&TMainForm::QuickSearch1Click));
    connect(catalogue, &QAction::triggered, this, guard(&TMainForm::Catalogue1Click));
    connect(help, &QAction::triggered, this, guard(&TMainForm::Help1Click));
    connect(quit, &QAction::triggered, this, guard(&TMainForm::Quit1Click));
    connect(w_.Printer1, &QAction::triggered, this, guard(&TMainForm::Printer1Click));
    connect(w_.About1, &QAction::triggered, this, guard(&TMainForm::About1Click));
    connect(w_.CancelBtn, &QPushButton::clicked, this, guard(&TMainForm::CancelBtnClick));
    connect(w_.HelpBtn, &QPushButton::clicked, this, guard(&TMainForm::HelpBtnClick));
    // F1, as everywhere on the desktop: the help of the page showing.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            guard(&TMainForm::HelpBtnClick));
    connect(w_.OKBtn, &QPushButton::clicked, this, guard(&TMainForm::PrintBtn1Click));
    connect(w_.BitBtn1, &QPushButton::clicked, this, guard(&TMainForm::PreviewBtnClick));
    connect(w_.SpeedButton2, &QToolButton::clicked, this, guard(&TMainForm::SpeedButton2Click));
    connect(w_.AddBoxBtn, &QPushButton::clicked, this, guard(&TMainForm::AddBoxBtnClick));
    connect(w_.RemoveBoxBtn, &QPushButton::clicked, this, guard(&TMainForm::RemoveBoxBtnClick));
    // The chosen icon follows the selection: a click that changes it (some change it only as the
    // button comes up) and one that does not, which the filter reports.
    w_.ListView2->viewport()->installEventFilter(this);
    qApp->installEventFilter(this);  // for Esc in the drop-downs' popups, see eventFilter
    connect(w_.ListView2, &QListWidget::itemSelectionChanged, this,
            guard(&TMainForm::ListView2Click));
    MakeKeyboardLink(w_.StaticText3, guard(&TMainForm::StaticText3Click));
    // The user's choice only: the program sets the index itself and then calls the handler.
    connect(w_.LabelComboBox, &QComboBox::activated, this, guard(&TMainForm::LabelComboBoxChange));

    Guard([this] { FormCreate(); });
}

TMainForm::~TMainForm() = default;

void TMainForm::Guard(const std::function<void()>& handler) {
    // Errors go through the message service, so the run's dialogs (or a test's recorder) show them.
    if (services_.messages == nullptr) {
        Guarded(this, handler);
        return;
    }
    try {
        handler();
    } catch (const std::exception& error) {
        services_.messages->ShowMessage(QApplication::applicationName().toStdString(), error.what(),
                                        MessageKind::kError);
    }
}

void TMainForm::SetDataModule(TDataModule1* data_module) { DataModule1 = data_module; }

void TMainForm::FormCreate() {
    LastCataloguedTitle.clear();
    CatalogueReady = false;
    const ProgramDirs dirs = services_.install_dir ? DeriveProgramDirs(*services_.install_dir)
                                                   : ReadProgramDirs(*services_.settings);
    InstallDir = dirs.install;
    LabelsDir = dirs.labels;
    DataDir = dirs.data;
    IconsDir = dirs.icons;

    const ShellOptions options = ReadShellOptions(*services_.settings);
    w_.Autohide->setChecked(options.auto_hide);
    w_.CatalogArch->setChecked(options.catalog_arch);
    w_.FilestoCat->SetItemIndex(int(options.files_to_cat));
    w_.WriteLabel->setChecked(options.write_label);
    w_.AnnounceDisks->setChecked(
        services_.settings->ReadBool(kDefaultsSection, kAnnounceDisksValue, true));
    labels::LabelOffset offset;
    labels::ParseLabelOffset(
        services_.settings->ReadString(kDefaultsSection, kLabelOffsetValue, ""), &offset);
    w_.OffsetX->setValue(offset.x_mm);
    w_.OffsetY->setValue(offset.y_mm);
    w_.ArchiveLimit->setValue(int(ReadArchiveLimits(*services_.settings).compressed_limit >> 20));

    LayoutLoader1->Report = LabelReport1.get();
    LayoutLoader1->UseDataModules = true;
    LayoutLoader1->SaveLoadPrinterSetup = false;
    LayoutLoader1->Messages = services_.messages;
    LayoutLoader1->PictureDirs = {LabelsDir, InstallDir};
    LayoutLoader1->OnLoadReport = [this](std::istream& stream) {
        labels::LayoutLoader1LoadReport(stream, &LabelSheetGeometry);
    };
    hide();
    // Placed once: a window the user moves keeps its place when it is shown again.
    CentreOnScreen(this);
}

void TMainForm::FormClose() {
    if (closed_) return;
    closed_ = true;
    ShellOptions options;
    options.auto_hide = w_.Autohide->isChecked();
    options.catalog_arch = w_.CatalogArch->isChecked();
    options.write_label = w_.WriteLabel->isChecked();
    options.files_to_cat = FilesToCatalog(w_.FilestoCat->ItemIndex());
    WriteShellOptions(*services_.settings, options, w_.DefaultBox->currentIndex());
    // Written only when changed: a file that never mentions it keeps the default.
    const bool announce = w_.AnnounceDisks->isChecked();
    if (announce != services_.settings->ReadBool(kDefaultsSection, kAnnounceDisksValue, true)) {
        services_.settings->WriteBool(kDefaultsSection, kAnnounceDisksValue, announce);
    }
    // Likewise the archive limit: a file that never mentions it keeps the default.
    if (ShownArchiveLimits().compressed_limit !=
        ReadArchiveLimits(*services_.settings).compressed_limit) {
        services_.settings->WriteInteger(kDefaultsSection, kCompressedArchiveLimitValue,
                                         w_.ArchiveLimit->value());
    }
    // The offset is written only when the field changed it: a hand-made value is kept.
    labels::LabelOffset stored;
    labels::ParseLabelOffset(
        services_.settings->ReadString(kDefaultsSection, kLabelOffsetValue, ""), &stored);
    const labels::LabelOffset shown{w_.OffsetX->value(), w_.OffsetY->value()};
    if (labels::FormatLabelOffset(shown) != labels::FormatLabelOffset(stored)) {
        services_.settings->WriteString(kDefaultsSection, kLabelOffsetValue,
                                        labels::FormatLabelOffset(shown));
    }
    ThrowIfError(services_.settings->Flush());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The close box, like Quit, ends the program; it does not merely hide the window.
    Guard([this] { FormClose(); });
    event->accept();
    emit closing();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // A main window has no default button of its own: the keys a field leaves unused arrive here.
    // Buttons outside a dialog leave Enter unused too, so the focused button is pressed here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        QAbstractButton* button = qobject_cast<QPushButton*>(focusWidget());
        if (button == nullptr) button = qobject_cast<QToolButton*>(focusWidget());
        if (button == nullptr) button = w_.OKBtn;
        if (button->isEnabled()) button->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TMainForm::CancelBtnClick() { hide(); }

ModernArchiveLimits TMainForm::ShownArchiveLimits() const {
    ModernArchiveLimits limits = ReadArchiveLimits(*services_.settings);
    limits.compressed_limit = uint64_t(w_.ArchiveLimit->value()) << 20;
    return limits;
}

void TMainForm::Quit1Click() { close(); }

int TMainForm::CurrentHelpContext() const {
    const QWidget* page = w_.PageControl1->currentWidget();
    if (page == w_.IconSheet) return kHelpContextIcons;
    if (page == w_.OptionSheet) return kHelpContextOptions;
    if (page == w_.TabSheet1) return kHelpContextMemo;
    return kHelpContextLabel;
}

void TMainForm::HelpBtnClick() {
    if (help_) help_->ShowContext(CurrentHelpContext());
}

void TMainForm::Help1Click() {
    if (help_) help_->ShowContents();
}

void TMainForm::Printer1Click() {
    // An empty list of printers would leave the user guessing why.
    if (!services_.printer_setup || SaidNoPrinter()) return;
    services_.printer_setup(*services_.printer);
}

void TMainForm::About1Click() {
    TAboutBox::ShowModal(
        QStringLiteral(ZENOLT_WEB_ADDRESS),
        [this](const QString& address) {
            if (services_.open_address) services_.open_address(address.toStdString());
        },
        this);
}

void TMainForm::StaticText3Click() {
    if (services_.open_address) services_.open_address(ZENOLT_WEB_ADDRESS);
}

void TMainForm::QuickSearch1Click() {
    if (DataModule1 == nullptr || FastFindForm == nullptr || services_.search_input == nullptr) {
        return;
    }
    // Before any drive was chosen the catalogue is still the built-in place, not this install's.
    if (!CatalogueReady) DataModule1->SetPathParameter(DataDir);
    // In the middle of the screen like the main window, which may never have been shown.
    CentreOnScreen(FastFindForm);
    zenolt::QuickSearch1Click(*FastFindForm, *services_.search_input);
}

void TMainForm::RefreshCounts(const CatalogueReader& catalogue) {
    w_.StatusPanel0->setText(QStringLiteral("Disks: %1").arg(catalogue.DiskCount()));
    w_.StatusPanel1->setText(QStringLiteral("Files: %1").arg(catalogue.FileCount()));
}

}  // namespace zenolt
