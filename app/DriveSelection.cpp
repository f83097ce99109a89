// The Drive submenu and the drive selection: what happens when the user picks a drive.

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "app/HandlerGuard.h"
#include "app/RadioGroup.h"
#include "app/Settings.h"
#include "app/TMainForm.h"
#include "catalog/DiskTitle.h"
#include "catalog/FileIterator.h"
#include "catalog/ImageFileSystem.h"
#include "platform/Text.h"
#include "search/SearchInput.h"
#include "store/Catalogue.h"
#include "usecases/LabelLayouts.h"

namespace zenolt {
// Rebuilds the Drive submenu from scratch on each call. Each drive the drive service lists becomes
// an item that selects it through the guard, followed by a separator and the disk-image item.
void TMainForm::RebuildDriveMenu() {
    Drive1_->clear();
    for (const Drive& drive : services_.drives->ListDrives()) {
        // A "&" in a folder's name is shown, not taken for an accelerator.
        QAction* item = Drive1_->addAction(
            QString::fromStdString(drive.caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("DriveItem"));
        // The outer lambda holds its own copy of drive, so the reference captured by the inner
        // lambda stays valid after the loop's element is gone.
        connect(item, &QAction::triggered, this,
                [this, drive] { Guard([this, &drive] { DriveItemClick(drive); }); });
    }
    // A disk image is catalogued as the disk it holds, drive or none.
    Drive1_->addSeparator();
    QAction* image = Drive1_->addAction(tr("Disk image..."));
    image->setObjectName(QStringLiteral("DiskImageItem"));
    connect(image, &QAction::triggered, this, [this] { Guard([this] { DiskImageClick(); }); });
}

void TMainForm::DiskImageClick() {
    std::string path;
    // A chooser supplied in the services replaces the file dialog. An empty path, as from a
    // cancelled dialog, ends the click with nothing changed.
    if (services_.choose_disk_image) {
        path = services_.choose_disk_image();
    } else {
        path = QFileDialog::getOpenFileName(this, tr("Disk image"), QString(),
                                            tr("Disk images (*.iso);;All files (*)"))
                   .toStdString();
    }
    if (path.empty()) return;
    ImageLimits limits;
    // The image's archive file limit is the larger of its default and the shown compressed limit,
    // so the shown setting can raise it but never lower it.
    limits.archive_file_limit =
        std::max<uint64_t>(ShownArchiveLimits().compressed_limit, limits.archive_file_limit);
    std::shared_ptr<ImageFileSystem> image;
    {
        WaitCursor wait;
        image = ImageFileSystem::Open(path, limits);  // an error is shown by the guard
    }
    // The caption is the file name after the last '/', or the whole path when it has none:
    // "/cd/backup.iso" gives "backup.iso (image)". The image is always treated as a CD-ROM.
    const size_t slash = path.rfind('/');
    Drive drive;
    drive.caption = (slash == std::string::npos ? path : path.substr(slash + 1)) + " (image)";
    drive.type = kDriveCdRom;
    drive.kind = dkCDRom;
    DriveItemClick(drive, std::move(image));
}

void TMainForm::DriveItemClick(const Drive& drive, std::shared_ptr<ImageFileSystem> image) {
    // What the selection reads is the file as it is now: it may have been edited meanwhile.
    services_.settings->Reload();
    // Only the first selection opens the catalogue and fills the lists. FirstUsePreparation sets
    // CatalogueReady at its end, so a selection interrupted by an error prepares again next time.
    if (!CatalogueReady) FirstUsePreparation();

    current_drive_ = drive;
    image_ = std::move(image);
    // An image proposes its volume label, as a mounted disk without a title file does.
    CurrentDriveRoot = image_ ? "/" : services_.drives->MountRoot(drive);
    w_.DiskTitle->setText(QString::fromStdString(image_ ? image_->volume_label()
                                                        : ReadDiskTitle(drive, *services_.drives)));
    w_.DiskComments->setText(QStringLiteral("Disk Comments"));

    // A CD-ROM drive type overrides the drive's own kind, so such a drive looks up and remembers
    // the CD-ROM layout.
    const DriveKind kind = drive.type == kDriveCdRom ? dkCDRom : drive.kind;
    const int index = StoredLayoutIndex(*services_.settings, kind);
    // A stored index that is negative or past the combo's items clears the selection instead of
    // picking a wrong layout; LabelComboBoxChange then runs for whatever is selected.
    w_.LabelComboBox->setCurrentIndex(index >= 0 && index < w_.LabelComboBox->count() ? index : -1);
    CurrentDriveKind = kind;
    LabelComboBoxChange();

    w_.PageControl1->setCurrentWidget(w_.RG->isVisibleTo(this) ? w_.LabelSheet : w_.IconSheet);
    SetSelectedIcon(TIcon::Default());
    w_.Memo1->clear();
    // Restoring, raising and activating bring the form forward even when it was minimized or
    // behind other windows.
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::FirstUsePreparation() {
    WaitCursor wait;
    // The path parameter is set before the first read, so the reader opens the catalogue in
    // DataDir.
    DataModule1->SetPathParameter(DataDir);
    {
        CatalogueReader catalogue = DataModule1->Read();
        RefreshCounts(catalogue);
        for (const BoxRow& box : catalogue.Boxes()) {
            w_.DefaultBox->addItem(QString::fromStdString(box.boxname));
        }
        // The reader is closed before the filler starts and the icon and layout lists are read.
        catalogue.Close();
    }
    const int box = services_.settings->ReadInteger(kDefaultsSection, kDefaultBoxValue, 0);
    // A stored box index outside the list falls back to index 0.
    w_.DefaultBox->setCurrentIndex(box >= 0 && box < w_.DefaultBox->count() ? box : 0);

    filler_.Start();
    TFileIterator FileIterator2;
    FileIterator2.OnFoundFile = [this](const std::string& path, const DirEntry&) {
        FileIterator2FoundFile(path);
    };
    FileIterator2.Run("*.ico", IconsDir);

    // The command line chooses from the same list: the stored label setting indexes it.
    for (const std::string& path : ListLabelLayoutFiles(LabelsDir)) FileIterator3FoundFile(path);
    CatalogueReady = true;
}

// Refills the box list from the data module and selects selected by its exact text. A name that is
// not found selects the first box, and an empty list leaves nothing selected.
void TMainForm::FillBoxList(const std::string& selected) {
    w_.DefaultBox->clear();
    for (const std::string& box : DataModule1->ListBoxes()) {
        w_.DefaultBox->addItem(QString::fromStdString(box));
    }
    const int index = w_.DefaultBox->findText(QString::fromStdString(selected));
    w_.DefaultBox->setCurrentIndex(index >= 0 ? index : (w_.DefaultBox->count() > 0 ? 0 : -1));
}

void TMainForm::AddBoxBtnClick() {
    if (services_.search_input == nullptr || DataModule1 == nullptr) return;
    std::string name;
    if (!services_.search_input->InputQuery("Storage Box", "Name of the new storage box", &name)) {
        return;
    }
    // Surrounding spaces are trimmed, so a name made only of spaces is dropped.
    name = QString::fromStdString(name).trimmed().toStdString();
    if (name.empty()) return;
    // A name already in the list is only selected, not added again; findText uses Qt's default
    // exact, case-sensitive match.
    if (w_.DefaultBox->findText(QString::fromStdString(name)) < 0) {
        WaitCursor wait;
        DataModule1->AddBox(name);
    }
    FillBoxList(name);
}

void TMainForm::RemoveBoxBtnClick() {
    const std::string name = w_.DefaultBox->currentText().toStdString();
    if (name.empty() || DataModule1 == nullptr) return;
    if (!services_.messages->Confirm(
            "Zenolt", "Remove the storage box \"" + name +
                          "\"? Disks stored in it keep the box's name in their records.")) {
        return;
    }
    WaitCursor wait;
    DataModule1->RemoveBox(name);
    // Refilling with an empty name selects the first remaining box.
    FillBoxList(std::string());
}

void TMainForm::FileIterator3FoundFile(const std::string& path) {
    w_.LabelComboBox->addItem(QString::fromStdString(LayoutDisplayName(path)));
}

}  // namespace zenolt
