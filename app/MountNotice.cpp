// The notification for a disk inserted while the program runs, and its click.

#include <QCheckBox>
#include <QMetaMethod>

#include "app/TMainForm.h"
#include "catalog/DiskTitle.h"
#include "store/Catalogue.h"

namespace zenolt {
namespace {

constexpr const char* kNoticeCaption = "Zenolt";

}  // namespace

void TMainForm::DriveMounted(const Drive& drive) {
    if (!w_.AnnounceDisks->isChecked() || !services_.show_notification) return;
    // The title the drive selection would propose; a title file that cannot be read leaves the
    // drive's name to speak for the disk.
    std::string title;
    try {
        title = ReadDiskTitle(drive, *services_.drives);
    } catch (const std::exception&) {
        title.clear();
    }
    const DriveKind kind = drive.type == kDriveCdRom ? dkCDRom : drive.kind;
    const bool catalogued = !title.empty() && IsCatalogued(title, kind);
    notice_ = MountNotice{drive, title, catalogued};
    services_.show_notification(kNoticeCaption, MountNoticeText(drive, title, catalogued));
}

std::string TMainForm::MountNoticeText(const Drive& drive, const std::string& title,
                                       bool catalogued) {
    const std::string disk =
        title.empty() ? "Disk inserted in " + drive.caption : "Disk " + title + " inserted";
    if (!catalogued) return disk + ": click to catalogue";
    return disk + (isSignalConnected(QMetaMethod::fromSignal(&TMainForm::openDiskInCatalogue))
                       ? ": already catalogued, click to open it in the catalogue"
                       : ": already catalogued, click to catalogue it again");
}

bool TMainForm::IsCatalogued(const std::string& title, DriveKind kind) {
    // Never inside a command that has the catalogue open (a modal wait of Print or Preview).
    if (DataModule1 == nullptr || DataModule1->IsOpen()) return false;
    if (!CatalogueReady) DataModule1->SetPathParameter(DataDir);
    try {
        CatalogueReader catalogue = DataModule1->Read();
        const std::optional<DiskRow> disk = catalogue.Disk(title);
        catalogue.Close();
        // The table keeps no volume serial or label: the title and the kind of disk decide.
        return disk && !disk->deleted && disk->disktype == int(kind);
    } catch (const std::exception&) {
        return false;  // a catalogue that cannot be read now: offered as a new disk
    }
}

void TMainForm::NotificationClicked() {
    if (!notice_) return;
    const MountNotice notice = *notice_;
    if (notice.catalogued &&
        isSignalConnected(QMetaMethod::fromSignal(&TMainForm::openDiskInCatalogue))) {
        emit openDiskInCatalogue(QString::fromStdString(notice.title));
        return;
    }
    Guard([this, &notice] { DriveItemClick(notice.drive); });
}

}  // namespace zenolt
