// The icon list of the Icons page, Extract Icons, and the choice of the label icon.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QStatusBar>

#include "app/HandlerGuard.h"
#include "app/TMainForm.h"
#include "catalog/FileIterator.h"

namespace zenolt {
namespace {

QImage ToImage(const IconPicture& picture) {
    QImage image(kIconSide, kIconSide, QImage::Format_RGBA8888);
    for (int y = 0; y < kIconSide; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < kIconSide; ++x) {
            const Rgba& p = picture.at(x, y);
            line[4 * x] = p.r;
            line[4 * x + 1] = p.g;
            line[4 * x + 2] = p.b;
            line[4 * x + 3] = p.a;
        }
    }
    return image;
}

}  // namespace

void TMainForm::FileIterator2FoundFile(const std::string& path) {
    filler_.FileIterator2FoundFile(path);
    AppendNewIcons();
}

void TMainForm::AppendNewIcons() {
    const auto& items = filler_.Items();
    for (; icons_shown_ < items.size(); ++icons_shown_) {
        const QPixmap pixmap = QPixmap::fromImage(ToImage(items[icons_shown_].picture));
        w_.ListView2->addItem(new QListWidgetItem(QIcon(pixmap), QString()));
    }
}

void TMainForm::SpeedButton2Click() {
    const std::string root = MountedRootOrThrow();
    // The icon readers take files on a disk; an image's files are not (and "/" is its root).
    if (image_) {
        statusBar()->showMessage(QStringLiteral("Icons are not extracted from a disk image."));
        return;
    }
    WaitCursor wait;
    filler_.Start();
    TFileIterator FileIterator2;
    FileIterator2.OnFoundFile = [this](const std::string& path, const DirEntry&) {
        FileIterator2FoundFile(path);
    };
    for (const char* mask : {"*.exe", "*.dll", "*.ico"}) FileIterator2.Run(mask, root);
    if (filler_.IconCount() == 0) {
        statusBar()->showMessage(
            QStringLiteral("No programs, libraries or icon files with icons were found on %1.")
                .arg(QString::fromStdString(current_drive_->caption)));
    }
    repaint();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Esc belongs to an open drop-down or menu first: claimed here, it closes only that, and
    // Hide's shortcut acts when nothing is open.
    if (event->type() == QEvent::ShortcutOverride && QApplication::activePopupWidget() != nullptr &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (watched != w_.ListView2->viewport()) return QMainWindow::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) {
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // A click beside the items selects nothing, as in a list of the desktop's file manager;
        // the list itself would keep the last selection.
        if (w_.ListView2->itemAt(mouse->position().toPoint()) == nullptr) {
            w_.ListView2->clearSelection();
        }
    } else {
        Guard([this] { ListView2Click(); });
    }
    return false;  // the list handles the click as usual
}

void TMainForm::ListView2Click() {
    SetSelectedIcon(TIcon());
    repaint();
    const QList<QListWidgetItem*> selected = w_.ListView2->selectedItems();
    if (selected.size() != 1) return;
    const int row = w_.ListView2->row(selected.front());
    if (row < 0 || size_t(row) >= filler_.Items().size()) return;
    SetSelectedIcon(TIcon::FromPicture(filler_.Items()[size_t(row)].picture));
}

void TMainForm::SetSelectedIcon(const TIcon& icon) {
    sel_icon_ = icon;
    const std::optional<IconPicture> picture = icon.Picture();
    w_.SelIcon->setPixmap(picture ? QPixmap::fromImage(ToImage(*picture)) : QPixmap());
}

}  // namespace zenolt
