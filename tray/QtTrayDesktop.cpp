/*
 * Supplies the tray logic's desktop services on Qt: the cursor position, the current modifiers and
 * mouse buttons, queued calls, timers and icon lookups. Icon loading only checks that the picture
 * can be found. It returns a reference by path or resource name, and the QIcon is built from that
 * reference later.
 */
#include "tray/QtTrayDesktop.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include "tray/QtPlatformTimer.h"

namespace zenolt::tray {

QString QtTrayDesktop::ResourcePath(const std::string& name) {
    // For example, "ZENOLT1" maps to ":/tray/ZENOLT1.png".
    return QStringLiteral(":/tray/") + QString::fromStdString(name) + QStringLiteral(".png");
}

TrayPoint QtTrayDesktop::CursorPos() {
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

TShiftState QtTrayDesktop::KeyState() {
    // This asks for the keyboard state now, not the state stored with the last event.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    // For example, Shift and Ctrl held with the left button down give ssShift|ssCtrl|ssLeft.
    TShiftState shift = 0;
    if (keys & Qt::ShiftModifier) shift |= ssShift;
    if (keys & Qt::AltModifier) shift |= ssAlt;
    if (keys & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

void QtTrayDesktop::Post(std::function<void()> call) {
    // The call runs later from the event loop, after the current handler returns, never inside
    // Post itself.
    QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection);
}

std::unique_ptr<IPlatformTimer> QtTrayDesktop::CreateTimer() {
    return std::make_unique<QtPlatformTimer>();
}

TrayPicture QtTrayDesktop::LoadIconFile(const std::string& path) {
    const QString file = QString::fromStdString(path);
    QImageReader reader(file);
    // A file that exists but is not a readable image also throws.
    if (!QFile::exists(file) || !reader.canRead()) {
        throw EFOpenError("Cannot open file \"" + path + "\".");
    }
    // Only the path is kept. ToQIcon reads the file again when it builds the icon.
    return TrayPicture::File(path);
}

TrayPicture QtTrayDesktop::LoadIconResource(const std::string& name, int edge) {
    // A resource that is not there gives an empty picture, as a failed load gives no icon.
    if (!QFile::exists(ResourcePath(name))) return {};
    return TrayPicture::Resource(name, edge);
}

}  // namespace zenolt::tray
