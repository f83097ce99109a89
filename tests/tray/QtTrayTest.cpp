// The Qt side on the offscreen platform: the backend's requests and activations, the desktop
// services, window hiding and showing, and the fallback window when no notification area
// exists.

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tray/QtTrayHost.h"

namespace zenolt::tray {
namespace {

// Builds one QApplication for the whole test binary on the first call and keeps it through a
// static pointer that is never deleted. InitTrayResources runs on every call.
QApplication& App() {
    // argc and argv are static because QApplication needs them to stay valid for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "tray_qt_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    InitTrayResources();
    return *app;
}

// Spins the event loop for about ms milliseconds, so posted calls, timers and deferred shows get a
// chance to run.
void ProcessFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QtTrayTest, BackendShowsChangesAndRemovesTheIcon) {
    App();
    QtTrayBackend backend;
    NotifyIconData data;
    data.flags = kNifMessage | kNifIcon | kNifTip;
    data.icon = TrayPicture::Resource("ZENOLT1", 16);
    data.tip = "Zenolt - Click to Print Label";
    backend.Notify(NotifyRequest::kAdd, data);
    // kAdd makes the Qt tray icon visible with the given tip and icon. kModify then changes the
    // tip, and kDelete hides the icon.
    EXPECT_TRUE(backend.SystemTrayIcon().isVisible());
    EXPECT_EQ(backend.SystemTrayIcon().toolTip(), QStringLiteral("Zenolt - Click to Print Label"));
    EXPECT_FALSE(backend.SystemTrayIcon().icon().isNull());
    data.tip = "other";
    backend.Notify(NotifyRequest::kModify, data);
    EXPECT_EQ(backend.SystemTrayIcon().toolTip(), QStringLiteral("other"));
    backend.Notify(NotifyRequest::kDelete, data);
    EXPECT_FALSE(backend.SystemTrayIcon().isVisible());
    // An empty TrayPicture converts to a null QIcon.
    EXPECT_TRUE(QtTrayBackend::ToQIcon(TrayPicture{}).isNull());
}

TEST(QtTrayTest, ActivationsBecomeAMoveThenAPress) {
    App();
    QtTrayBackend backend;
    std::vector<std::pair<unsigned, unsigned>> got;
    // The sink receives each activation as pairs of a message and a mouse code.
    backend.SetMessageSink([&](unsigned m, unsigned mouse) { got.push_back({m, mouse}); });
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        unsigned press;
    } cases[] = {
        {QSystemTrayIcon::Trigger, msg::kLeftDown},
        {QSystemTrayIcon::DoubleClick, msg::kLeftDoubleClick},
        {QSystemTrayIcon::MiddleClick, msg::kMiddleDown},
    };
    for (const Case& c : cases) {
        got.clear();
        // Each activation arrives as a mouse move followed by the matching press, both under
        // kTrayCallback.
        backend.Activated(c.reason);
        std::vector<std::pair<unsigned, unsigned>> expected = {
            {msg::kTrayCallback, msg::kMouseMove}, {msg::kTrayCallback, c.press}};
        EXPECT_EQ(got, expected) << c.reason;
    }
    got.clear();
    backend.Activated(QSystemTrayIcon::Context);
    // Without the DBus tray, a context click becomes a move followed by a right press, like the
    // other buttons.
    if (QtTrayBackend::UsesDBusTray()) {
        EXPECT_TRUE(got.empty());  // the host shows the menu itself
    } else {
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].second, msg::kRightDown);
    }
}

TEST(QtTrayTest, DesktopLoadsPicturesAndRunsPostedCallsAndTimers) {
    App();
    QtTrayDesktop desktop;
    QTemporaryDir dir;
    const std::string good = (dir.path() + "/frame.png").toStdString();
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(good)));
    // A loadable file comes back as a file picture naming the same path. A missing file throws
    // EFOpenError instead.
    EXPECT_EQ(desktop.LoadIconFile(good), TrayPicture::File(good));
    EXPECT_THROW(desktop.LoadIconFile(good + ".missing"), EFOpenError);
    EXPECT_EQ(desktop.LoadIconResource("ZENOLT2", 16), TrayPicture::Resource("ZENOLT2", 16));
    // An unknown resource name gives an empty picture rather than an exception.
    EXPECT_TRUE(desktop.LoadIconResource("NOSUCH", 16).Empty());

    int posted = 0;
    desktop.Post([&] { ++posted; });
    // Post defers the call to the event loop instead of running it inline.
    EXPECT_EQ(posted, 0);
    ProcessFor(20);
    EXPECT_EQ(posted, 1);

    int ticks = 0;
    auto timer = desktop.CreateTimer();
    timer->SetHandler([&] { ++ticks; });
    timer->SetInterval(20);
    timer->SetEnabled(true);
    ProcessFor(150);
    timer->SetEnabled(false);
    // At a 20 ms interval, 150 ms allows about seven ticks, but the check asks for only three.
    EXPECT_GE(ticks, 3);
    const int stopped = ticks;
    ProcessFor(60);
    // Once disabled, the timer gives no tick during the next 60 ms.
    EXPECT_EQ(ticks, stopped);
}

TEST(QtTrayTest, HidingClosesOtherWindowsAndShowingBringsTheMainWindowBack) {
    App();
    QMainWindow main;
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    QtTrayHost host(&main, &menu);
    // The icon has to be active for minimising to hide the windows into the tray.
    host.Icon().SetActive(true);
    QWidget other;
    bool otherCloseHandled = false;
    main.show();
    other.show();
    // Wrapping the other window in a QtForm lets the test attach an OnClose handler and see it run
    // when hiding closes that window.
    QtForm otherForm(&other);
    otherForm.SetOnClose([&](TForm&, TCloseAction&) { otherCloseHandled = true; });
    ProcessFor(20);

    main.showMinimized();  // the minimise handler hides everything into the tray
    ProcessFor(50);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(otherCloseHandled);
    // Quit-on-last-window-closed is off after hiding, so the program keeps running with no window
    // shown.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());

    host.Icon().ShowApplication();
    EXPECT_FALSE(main.isVisible());  // deferred
    ProcessFor(50);
    EXPECT_TRUE(main.isVisible());
    // The main window comes back restored rather than minimised, and the closed window stays
    // closed.
    EXPECT_FALSE(main.isMinimized());
    EXPECT_FALSE(other.isVisible());
}

TEST(QtTrayTest, CloseHandlerCanKeepTheWindowOpen) {
    App();
    QWidget window;
    QtForm form(&window);
    window.show();
    // Setting the action to caNone vetoes the close. After the handler is cleared, Close hides the
    // window.
    form.SetOnClose([](TForm&, TCloseAction& a) { a = TCloseAction::caNone; });
    form.Close();
    EXPECT_TRUE(window.isVisible());
    form.SetOnClose(nullptr);
    form.Close();
    EXPECT_FALSE(window.isVisible());
}

TEST(QtTrayTest, WithoutNotificationAreaTheMenuCommandsGetAWindow) {
    App();
    // When a notification area exists, the icon docks and no fallback window appears, so the test
    // is skipped.
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a notification area exists";
    QWidget main;
    QMenu menu;
    QMenu* drives = menu.addMenu(QStringLiteral("Drive"));
    drives->addAction(QStringLiteral("sr0 Drive"));
    int searches = 0;
    QObject::connect(menu.addAction(QStringLiteral("Search")), &QAction::triggered,
                     [&] { ++searches; });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"));
    QtTrayHost host(&main, &menu);
    ApplyProgramTraySettings(host.Icon(), "Zenolt - Click to Print Label");
    QSignalSpy shown(&host, &QtTrayHost::fallbackShown);
    // The host waits 1000 ms for a notification area. At 700 ms there is still no fallback window,
    // and by 1700 ms it has been shown exactly once.
    host.Start(1000);
    ProcessFor(700);
    EXPECT_EQ(host.FallbackWindow(), nullptr);  // still waiting
    ProcessFor(1000);
    ASSERT_EQ(shown.count(), 1);
    ASSERT_NE(host.FallbackWindow(), nullptr);
    EXPECT_TRUE(host.FallbackWindow()->isVisible());
    EXPECT_FALSE(host.FallbackWindow()->isModal());
    // While the fallback window shows, the host is not docked and the icon is inactive.
    EXPECT_FALSE(host.Docked());
    EXPECT_FALSE(host.Icon().Active());

    QStringList captions;
    // The window holds one button per top-level menu entry, separator excluded, and clicking a
    // button triggers the matching menu action.
    for (QAbstractButton* b : host.FallbackWindow()->findChildren<QAbstractButton*>()) {
        captions << b->text();
        if (b->text() == QStringLiteral("Search")) b->click();
    }
    EXPECT_EQ(captions, (QStringList{"Drive", "Search", "Quit"}));
    EXPECT_EQ(searches, 1);
    // Hiding the application leaves the fallback window alone: it is the way back in.
    host.Icon().SetActive(true);
    host.Icon().HideApplication();
    ProcessFor(20);
    EXPECT_TRUE(host.FallbackWindow()->isVisible());
}

// Without a notification area a notification shows in the fallback window, and its click is
// reported as a notification's click.
TEST(QtTrayTest, WithoutNotificationAreaTheFallbackWindowShowsNotifications) {
    App();
    if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "a notification area exists";
    QWidget main;
    QMenu menu;
    menu.addAction(QStringLiteral("Quit"));
    QtTrayHost host(&main, &menu);
    // Start(0) creates the fallback window immediately, with no event processing needed.
    host.Start(0);
    ASSERT_NE(host.FallbackWindow(), nullptr);
    EXPECT_EQ(host.FallbackWindow()->findChild<QPushButton*>(QStringLiteral("Notice")), nullptr)
        << "nothing to tell yet";
    const int plain_height = host.FallbackWindow()->height();
    QSignalSpy clicked(&host, &QtTrayHost::messageClicked);
    host.ShowMessage(QStringLiteral("Zenolt"),
                     QStringLiteral("Disk R&D inserted: click to catalogue"), 1000);
    auto* notice = host.FallbackWindow()->findChild<QPushButton*>(QStringLiteral("Notice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // In Qt button text a single & marks a shortcut, so the text stores && for a literal &. The
    // comparison turns it back first.
    EXPECT_EQ(notice->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              QStringLiteral("Disk R&D inserted: click to catalogue"));
    EXPECT_GT(host.FallbackWindow()->height(), plain_height) << "the window grows to show it";
    notice->click();
    EXPECT_EQ(clicked.count(), 1);
    // Clicking the notice emits messageClicked once and hides the notice button.
    EXPECT_FALSE(notice->isVisible());
}

// A notification area that goes away brings the fallback window back after the same wait as at
// start; the icon's return hides it again. Its close box asks whether to quit.
TEST(QtTrayTest, FallbackWindowReturnsWhenTheNotificationAreaGoes) {
    App();
    QWidget main;
    QMenu menu;
    menu.addMenu(QStringLiteral("Drive"));
    int quits = 0;
    QAction* quit = menu.addAction(QStringLiteral("Quit"));
    QObject::connect(quit, &QAction::triggered, [&] { ++quits; });
    bool area = true;
    QtTrayHost host(&main, &menu);
    // The probe replaces the real notification-area check, so the test can make the area vanish
    // and return.
    host.SetTrayAvailableProbe([&area] { return area; });
    std::vector<bool> answers;
    int asked = 0;
    // Each close of the fallback window asks this function, which answers from the front of
    // answers and removes that entry.
    host.SetQuitAction(quit, [&] {
        ++asked;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    host.Start(1000);
    // With the probe reporting an area, Start docks at once instead of waiting.
    ASSERT_TRUE(host.Docked());

    area = false;  // the panel exits
    // Within 1200 ms the host has noticed the loss. The fallback window then waits a further full
    // interval, so it appears only during the next 1000 ms.
    ProcessFor(1200);
    EXPECT_FALSE(host.Docked());
    EXPECT_EQ(host.FallbackWindow(), nullptr) << "the same wait as at start";
    ProcessFor(1000);
    ASSERT_NE(host.FallbackWindow(), nullptr);
    EXPECT_TRUE(host.FallbackWindow()->isVisible());

    // The close box: "No" keeps the window, "Yes" quits.
    answers = {false};
    // The answer No makes close() return false, and Quit is not triggered.
    EXPECT_FALSE(host.FallbackWindow()->close());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(quits, 0);
    ASSERT_NE(host.FallbackWindow(), nullptr);
    EXPECT_TRUE(host.FallbackWindow()->isVisible());
    answers = {true};
    // The answer Yes triggers the Quit action once.
    host.FallbackWindow()->close();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(quits, 1);
    ProcessFor(20);

    area = true;  // a panel starts again
    ProcessFor(700);
    // Within 700 ms of the area's return, the host docks again and drops the fallback window.
    EXPECT_TRUE(host.Docked());
    EXPECT_EQ(host.FallbackWindow(), nullptr);
}

TEST(QtTrayTest, ProgramSettings) {
    App();
    QWidget main;
    QMenu menu;
    QtTrayHost host(&main, &menu);
    ApplyProgramTraySettings(host.Icon(), "Zenolt - Click to Print Label");
    TTrayIcon& icon = host.Icon();
    // The program settings animate between ZENOLT1 and ZENOLT2 with aoIconsInExe, changing every
    // 1000 ms.
    EXPECT_EQ(icon.State(), TTrayIconState::tsAnimated);
    EXPECT_EQ(icon.Animation().Icons(), (std::vector<std::string>{"ZENOLT1", "ZENOLT2"}));
    EXPECT_EQ(icon.Animation().Options(), TTrayIconAnimationOptions::aoIconsInExe);
    EXPECT_EQ(icon.Animation().Interval(), 1000);
    EXPECT_EQ(icon.Tip(), "Zenolt - Click to Print Label");
    EXPECT_TRUE(icon.OnClick && icon.OnDblClick);
    EXPECT_EQ(icon.Options().Bits(), 7);
    icon.SetActive(true);
    // Activating shows the first animation frame, resource ZENOLT1 at size 16.
    EXPECT_EQ(icon.CurrentIcon(), TrayPicture::Resource("ZENOLT1", 16));
    EXPECT_FALSE(host.Backend().SystemTrayIcon().icon().isNull());
}

}  // namespace
}  // namespace zenolt::tray
