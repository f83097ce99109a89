/*
 * Owns the tray's services (clock, desktop, backend, windows and popup) and builds the TTrayIcon
 * on top of them. The backend's sink feeds activations into the icon's message window. After
 * Start, Poll runs every kPollMs. It docks the icon while a notification area exists, and
 * otherwise counts the time waited until the fallback window is shown. ShowMessage sends a
 * notification to the tray balloon or to the fallback window, whichever is standing in for the
 * icon.
 */
#include "tray/QtTrayHost.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

// Q_INIT_RESOURCE declares the resource's initialiser in the enclosing namespace: global here.
static void RegisterTrayResources() { Q_INIT_RESOURCE(tray); }

namespace zenolt::tray {

QtTrayHost::QtTrayHost(QWidget* mainWindow, QMenu* menu, QObject* parent)
    : QObject(parent), windows_(mainWindow), popup_(menu), menu_(menu) {
    QApplication::setQuitOnLastWindowClosed(false);
    InitTrayResources();
    icon_ = std::make_unique<TTrayIcon>(&windows_.Main(),
                                        TrayServices{clock_, desktop_, backend_, windows_});
    icon_->SetPopupMenu(&popup_);
    backend_.SetHostMenu(menu);
    backend_.SetMessageSink([this](unsigned message, unsigned mouseMessage) {
        // Every activation is delivered as a message for kTrayIconId.
        icon_->MsgWindow().HandleMessage(message, kTrayIconId, mouseMessage);
    });
    if (menu) {
        // When the menu is destroyed, the icon is told about popup_, whose QPointer is now null.
        connect(menu, &QObject::destroyed, this, [this] { icon_->Notification(&popup_); });
    }
    // This is the default probe. SetTrayAvailableProbe replaces it.
    available_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    connect(&backend_.SystemTrayIcon(), &QSystemTrayIcon::messageClicked, this,
            &QtTrayHost::messageClicked);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &QtTrayHost::Poll);
}

QtTrayHost::~QtTrayHost() {
    // The sink is cleared and the icon destroyed before the members the icon refers to go away.
    // After that, no activation can reach a dead icon.
    backend_.SetMessageSink({});
    icon_.reset();
    // When the window is already gone, the QPointer is null and the delete does nothing.
    delete fallback_.data();
}

void QtTrayHost::Start(int fallbackAfterMs) {
    fallbackAfterMs_ = fallbackAfterMs;
    waitedMs_ = 0;
    // Polling once straight away docks immediately when a notification area already exists.
    Poll();
    // Polled for the whole run: a panel that exits takes the icon with it.
    poll_.start();
}

void QtTrayHost::SetQuitAction(QAction* quit, std::function<bool()> ask) {
    quit_ = quit;
    ask_quit_ = std::move(ask);
}

void QtTrayHost::Poll() {
    if (available_()) {
        waitedMs_ = 0;
        if (docked_) return;
        docked_ = true;
        // The old fallback window is removed only once the icon is docked.
        if (!icon_->Active()) icon_->SetActive(true);
        if (fallback_) fallback_->deleteLater();
        emit docked();
        return;
    }
    if (docked_) {
        // The icon re-docks by itself when a notification area returns; until then the user
        // needs the window, after the same wait as at start (a panel restarting is quick).
        docked_ = false;
        waitedMs_ = 0;
    }
    // At most one fallback window exists at a time. Without a menu there is none.
    if (fallback_ || menu_.isNull()) return;
    // With the defaults of 30000 ms and 500 ms polls, each failed poll adds 500. The poll at about
    // 30 s after Start therefore finds 30000 and shows the window.
    if (waitedMs_ >= fallbackAfterMs_) {
        fallback_ = new TrayFallbackWindow(menu_);
        fallback_->setAttribute(Qt::WA_DeleteOnClose);
        connect(fallback_, &TrayFallbackWindow::noticeClicked, this, &QtTrayHost::messageClicked);
        if (quit_) {
            // This is a copy, so ask_quit_ stays available for a later fallback window.
            std::function<bool()> ask = ask_quit_;
            if (!ask) {
                ask = [window = fallback_.data()] {
                    return QMessageBox::question(window, QStringLiteral("Zenolt"),
                                                 QObject::tr("Quit Zenolt?")) == QMessageBox::Yes;
                };
            }
            fallback_->SetQuitQuestion(quit_, std::move(ask));
        }
        fallback_->show();
        emit fallbackShown();
        return;
    }
    waitedMs_ += kPollMs;
}

void QtTrayHost::ShowMessage(const QString& caption, const QString& text, int ms) {
    // The fallback window shows only the text; caption and ms are dropped there. When neither a
    // tray icon nor a fallback window exists, the message is lost.
    if (docked_) {
        backend_.SystemTrayIcon().showMessage(caption, text, QSystemTrayIcon::Information, ms);
    } else if (fallback_) {
        fallback_->ShowNotice(text);
    }
}

void ApplyProgramTraySettings(TTrayIcon& icon, const std::string& hint) {
    icon.SetIcon(TrayPicture::Resource("ZENOLT"));
    icon.Animation().SetOptions(TTrayIconAnimationOptions::aoIconsInExe);
    icon.Animation().SetIcons({"ZENOLT1", "ZENOLT2"});
    icon.SetHint(hint);
    icon.OnClick = [](TTrayIcon& sender) { sender.PopupAtCursor(); };
    // A double-click does what a single click does: it opens the menu at the cursor.
    icon.OnDblClick = icon.OnClick;
    icon.SetState(TTrayIconState::tsAnimated);
}

QIcon ProgramIcon() {
    InitTrayResources();
    QIcon icon;
    // Each size is registered with its own file, so Qt can choose the closest one for each use.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/tray/zenolt-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

void InitTrayResources() {
    // A function-local static is initialised once, even when called from several threads. Later
    // calls therefore do not register the resources again.
    static const bool registered = [] {
        RegisterTrayResources();
        return true;
    }();
    (void)registered;
}

}  // namespace zenolt::tray
