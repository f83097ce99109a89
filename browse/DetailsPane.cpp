/*
 * Builds a panel of selectable, wrapping labels beside a fixed 36×36 icon label, plus a read-only
 * memo box, to show what the catalogue records about one disk. Show either fills every field from
 * a DiskRow or clears them all. The constructor ends by calling Show with no disk, so the pane
 * starts empty until the window picks a disk.
 */
#include "browse/DetailsPane.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>

#include "browse/DiskContents.h"
#include "platform/Drives.h"

namespace zenolt::browse {

// Each known disk type constant gets its name; any other value falls through to its decimal text,
// so a type of 7 shows as "7".
QString KindName(int disktype) {
    switch (disktype) {
        case dkFloppy:
            return QStringLiteral("floppy");
        case dkZip:
            return QStringLiteral("zip");
        case dkCDRom:
            return QStringLiteral("cdrom");
    }
    return QString::number(disktype);
}

DetailsPane::DetailsPane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DetailsPane"));
    auto* form = new QFormLayout;
    form->setVerticalSpacing(2);
    // Each row's label gets an object name so it can be looked up by name. It is returned so the
    // constructor can keep it in its member.
    const auto add = [&](const char* caption, const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        form->addRow(QString::fromLatin1(caption), label);
        return label;
    };
    title_ = add("Disk:", "DetailTitle");
    box_ = add("Box:", "DetailBox");
    kind_ = add("Kind:", "DetailKind");
    free_ = add("Free space:", "DetailFree");
    dates_ = add("Catalogued:", "DetailDates");
    comment_ = add("Comment:", "DetailComment");
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("DetailMemo"));
    memo_->setReadOnly(true);
    memo_->setMaximumHeight(64);
    form->addRow(QStringLiteral("Memo:"), memo_);
    icon_ = new QLabel(this);
    icon_->setObjectName(QStringLiteral("DetailIcon"));
    icon_->setFixedSize(36, 36);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    // Starts with every field cleared, the same state as when no disk is selected.
    Show(std::nullopt);
}

void DetailsPane::Show(const std::optional<DiskRow>& disk, std::optional<uint32_t> entries) {
    if (!disk) {
        // Without a disk, every label, the memo and the icon are cleared, so nothing from the
        // previous disk remains.
        for (QLabel* label : {title_, box_, kind_, free_, dates_, comment_}) label->clear();
        memo_->clear();
        icon_->clear();
        return;
    }
    const auto text = [](const std::string& utf8) { return QString::fromStdString(utf8); };
    // With a count, the title reads like "Backup (1,234 entries)", with the count grouped the
    // current locale's way; without one, it is only the disk name.
    title_->setText(entries ? QStringLiteral("%1 (%2 entries)")
                                  .arg(text(disk->diskname), QLocale().toString(*entries))
                            : text(disk->diskname));
    box_->setText(disk->boxname.empty() ? QStringLiteral("(none)") : text(disk->boxname));
    kind_->setText(KindName(disk->disktype));
    // A negative free space means it was not recorded. Otherwise it goes through SizeWithUnits, so
    // 1536 shows as "1.5 KB".
    free_->setText(disk->freespace < 0 ? QStringLiteral("unknown")
                                       : text(SizeWithUnits(disk->freespace)));
    QString dates = text(disk->entrydate.ToIsoText());
    // The update date is added only when it is set and differs from the catalogued date, so a disk
    // never re-catalogued shows one date.
    if (!disk->updatedate.IsEmpty() && disk->updatedate != disk->entrydate) {
        dates += QStringLiteral(", updated %1").arg(text(disk->updatedate.ToIsoText()));
    }
    dates_->setText(dates);
    comment_->setText(text(disk->comment));
    memo_->setPlainText(text(disk->memo));
    QImage picture;
    // QImage works out the format from the bytes themselves. Empty or undecodable graphic data
    // leaves the image null, and the icon is then cleared rather than left showing the previous
    // disk's picture.
    if (!disk->graphic.empty()) {
        picture.loadFromData(reinterpret_cast<const uchar*>(disk->graphic.data()),
                             int(disk->graphic.size()));
    }
    if (picture.isNull()) {
        icon_->clear();
    } else {
        icon_->setPixmap(QPixmap::fromImage(picture));
    }
}

}  // namespace zenolt::browse
