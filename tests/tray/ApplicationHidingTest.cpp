// Hiding the application into the tray and bringing it back, on a fake application.

#include <gtest/gtest.h>

#include "TrayFakes.h"
#include "tray/TNotifyOnFormClose.h"

namespace zenolt::tray::testing {
namespace {

// The main form plus two other forms, all visible; the icon is in the tray.
struct HidingRig : TrayRig {
    // Both extra forms are given app.log, so their close and hide actions land in the same log the
    // tests filter.
    FakeForm search{"search", app.log};
    FakeForm about{"about", app.log};
    // Records the names of forms whose own OnClose handler ran, in the order they ran.
    std::vector<std::string> closedThroughHandler;

    HidingRig() {
        app.forms = {&mainForm, &search, &about};
        for (FakeForm* f : {&mainForm, &search, &about}) f->visible = true;
        search.SetOnClose(
            [this](TForm&, TCloseAction&) { closedThroughHandler.push_back("search"); });
        about.SetOnClose(
            [this](TForm&, TCloseAction&) { closedThroughHandler.push_back("about"); });
        icon->SetActive(true);
        // The log is cleared after setup, so each test sees only the events it triggers.
        log.clear();
    }
};

TEST(ApplicationHidingTest, MinimiseClosesOtherFormsHidesMainAndLeavesNoTaskBarEntry) {
    HidingRig rig;
    int minimized = 0;
    rig.icon->OnAppMinimize = [&](TTrayIcon&) { ++minimized; };
    rig.app.Minimize();
    // Minimise only starts the work. The rest runs from calls posted to the fake desktop, which
    // are drained here.
    rig.desktop.DrainQueue();
    EXPECT_EQ(minimized, 1);
    EXPECT_FALSE(rig.mainForm.visible);
    EXPECT_FALSE(rig.search.visible);
    EXPECT_FALSE(rig.about.visible);
    // Last form first; the others through their close path, the main form only hidden.
    std::vector<std::string> order;
    for (const std::string& e : rig.log) {
        // Keeps the close and hide events but drops the task-bar window's hide, so only form
        // actions remain.
        if (e.rfind("close ", 0) == 0 || (e.rfind("hide ", 0) == 0 && e != "hide taskbar")) {
            order.push_back(e);
        }
    }
    std::vector<std::string> expected = {"close about", "hide about", "close search", "hide search",
                                         "hide main"};
    EXPECT_EQ(order, expected);
    // Only the non-main forms go through their OnClose handler, last form first, the reverse of
    // app.forms.
    EXPECT_EQ(rig.closedThroughHandler, (std::vector<std::string>{"about", "search"}));
    EXPECT_FALSE(rig.app.taskBarVisible);
    EXPECT_FALSE(rig.app.parked);  // the posted release ran last
    EXPECT_EQ(rig.log.back(), "unfreeze");
    // Each freeze is matched by an unfreeze, and the static lock count is back at zero, so no lock
    // carries into the next test.
    EXPECT_EQ(rig.app.CountOf("freeze"), rig.app.CountOf("unfreeze"));
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
    // The hide creates exactly one hidden window.
    EXPECT_EQ(rig.app.CountOf("create hidden"), 1u);
}

// The main form ends hidden only for an active icon with the default options. An inactive icon, or
// toCloseFormsOnHideApp on its own, leaves it visible. OnAppMinimize fires once in all three
// cases.
TEST(ApplicationHidingTest, MinimiseHandlerFollowsActiveAndOptions) {
    struct Case {
        bool active;
        TTrayIconOptions options;
        bool mainHidden;
    } cases[] = {
        {true, TTrayIconOptions::Default(), true},
        {false, TTrayIconOptions::Default(), false},
        {true, TTrayIconOptions{TTrayIconOption::toCloseFormsOnHideApp}, false},
    };
    for (const Case& c : cases) {
        HidingRig rig;
        rig.icon->SetActive(c.active);
        rig.icon->SetOptions(c.options);
        int minimized = 0;
        rig.icon->OnAppMinimize = [&](TTrayIcon&) { ++minimized; };
        rig.app.Minimize();
        rig.desktop.DrainQueue();
        EXPECT_EQ(!rig.mainForm.visible, c.mainHidden) << c.active << int(c.options.Bits());
        EXPECT_EQ(minimized, 1);
    }
}

TEST(ApplicationHidingTest, HideWithoutClosingFormsMinimisesByHand) {
    HidingRig rig;
    // toMinimizeToTray without toCloseFormsOnHideApp hides just the main form.
    rig.icon->SetOptions(TTrayIconOptions{TTrayIconOption::toMinimizeToTray});
    int minimized = 0;
    rig.icon->OnAppMinimize = [&](TTrayIcon&) { ++minimized; };
    rig.icon->HideApplication();
    EXPECT_TRUE(rig.mainForm.visible);  // deferred
    rig.desktop.DrainQueue();
    EXPECT_EQ(minimized, 1);
    EXPECT_FALSE(rig.mainForm.visible);
    EXPECT_TRUE(rig.search.visible);  // other forms are left alone
    EXPECT_TRUE(rig.closedThroughHandler.empty());
    EXPECT_FALSE(rig.app.taskBarVisible);
    EXPECT_FALSE(rig.app.parked);
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
}

TEST(ApplicationHidingTest, RestoreFromMinimisedRunsShowTwiceAndShowsMainOnce) {
    HidingRig rig;
    rig.app.Minimize();
    rig.desktop.DrainQueue();
    rig.log.clear();
    // Marking the application iconic makes ShowApplication restore it first.
    rig.app.iconic = true;  // the task-bar window is still minimised
    int restored = 0;
    rig.icon->OnAppRestore = [&](TTrayIcon&) { ++restored; };
    rig.icon->ShowApplication();
    EXPECT_FALSE(rig.mainForm.visible);
    rig.desktop.DrainQueue();
    EXPECT_EQ(rig.app.CountOf("restore"), 1u);
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(rig.app.CountOf("foreground"), 2u);  // two runs
    // Both runs bring the application to the foreground, but the main form is shown only once.
    EXPECT_EQ(rig.app.CountOf("show main"), 1u);
    EXPECT_TRUE(rig.mainForm.visible);
    EXPECT_TRUE(rig.app.taskBarVisible);
    EXPECT_FALSE(rig.app.parked);
    EXPECT_FALSE(rig.search.visible);  // closed forms stay closed
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
}

TEST(ApplicationHidingTest, ShowWithoutMainFormOrAfterAnErrorReleasesEverything) {
    HidingRig rig;
    // Even with no main form to show, the deferred call must still clear the parked state and the
    // update lock.
    rig.app.mainForm = nullptr;
    rig.icon->ShowApplication();
    rig.desktop.DrainQueue();
    EXPECT_FALSE(rig.app.parked);
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);

    // The hidden window cannot be made: the error has its text, the deferred call drops it,
    // and the drawing freeze is ended.
    HidingRig broken;
    broken.app.canRegister = false;
    try {
        broken.icon->HideApplication();
        FAIL() << "no exception";
    } catch (const ZenoltError& e) {
        EXPECT_STREQ(e.what(), "Couldnt register window class: TTrayApplication");
    }
    // Although HideApplication threw, the update lock it took has been released.
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
    broken.icon->ShowApplication();
    EXPECT_NO_THROW(broken.desktop.DrainQueue());
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
    EXPECT_EQ(broken.app.CountOf("freeze"), broken.app.CountOf("unfreeze"));
}

TEST(ApplicationHidingTest, HideFormOfNoFormFails) {
    HidingRig rig;
    try {
        rig.icon->HideForm(nullptr);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "You cant hide a \"nil\" form !");
    }
    rig.icon->HideForm(&rig.search);  // another form, task bar shown: closed, no release
    EXPECT_EQ(rig.closedThroughHandler, std::vector<std::string>{"search"});
    EXPECT_TRUE(rig.desktop.queue.empty());
    rig.icon->HideForm(&rig.mainForm);  // the main form: hidden and a release posted
    EXPECT_FALSE(rig.desktop.queue.empty());
    rig.desktop.DrainQueue();
    EXPECT_EQ(rig.log.back(), "unfreeze");
    // Exactly one release runs, and the unfreeze it ends with is the last log entry.
    EXPECT_EQ(rig.app.CountOf("release"), 1u);
}

TEST(ApplicationHidingTest, ShowWithHiddenTaskBarIconWatchesTheMainForm) {
    HidingRig rig;
    rig.icon->SetOptions(TTrayIconOptions{TTrayIconOption::toMinimizeToTray,
                                          TTrayIconOption::toCloseFormsOnHideApp,
                                          TTrayIconOption::toHideTaskBarIconOnShowApp});
    std::vector<std::string> order;
    rig.mainForm.SetOnClose([&](TForm&, TCloseAction&) {
        // The handler checks whether a freeze is already logged, which tells whether the tray's
        // callback ran before it.
        order.push_back(rig.app.CountOf("freeze") ? "own handler after callback" : "own handler");
    });
    // The main form is hidden first, so ShowApplication has something to bring back.
    rig.mainForm.visible = false;
    rig.icon->ShowApplication();
    rig.desktop.DrainQueue();
    EXPECT_TRUE(rig.mainForm.visible);
    EXPECT_FALSE(rig.app.taskBarVisible);
    EXPECT_EQ(rig.app.CountOf("shownormal main"), 1u);
    // With toHideTaskBarIconOnShowApp, showing attaches a close notifier to the main form.
    ASSERT_NE(rig.mainForm.CloseNotifier(), nullptr);
    TNotifyOnFormClose* first = rig.mainForm.CloseNotifier();
    rig.icon->ShowApplication();  // a second showing does not watch twice
    rig.desktop.DrainQueue();
    EXPECT_EQ(rig.mainForm.CloseNotifier(), first);

    rig.log.clear();
    rig.mainForm.Close();
    // The callback ran first (it froze drawing and hid the task-bar window), then the form's
    // own handler, exactly once.
    EXPECT_EQ(order, std::vector<std::string>{"own handler after callback"});
    EXPECT_FALSE(rig.desktop.queue.empty());  // the release is posted
    rig.desktop.DrainQueue();
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
}

TEST(ApplicationHidingTest, CloseNotifierCallbackRunsBeforeTheFormsOwnHandler) {
    std::vector<std::string> log;
    FakeForm form("f", log);
    std::vector<std::string> order;
    form.SetOnClose([&](TForm&, TCloseAction& a) {
        order.push_back("own");
        a = TCloseAction::caNone;
    });
    TNotifyOnFormClose::Attach(form, [&](TForm& f) { order.push_back(&f == &form ? "cb" : "?"); });
    // A second Attach on the same form is ignored, so "second" never appears in the order.
    TNotifyOnFormClose::Attach(form, [&](TForm&) { order.push_back("second"); });
    form.visible = true;
    form.Close();
    EXPECT_EQ(order, (std::vector<std::string>{"cb", "own"}));
    EXPECT_TRUE(form.visible);  // the own handler's action still counts

    FakeForm bare("g", log);  // a form without a handler of its own
    int calls = 0;
    // A form with no OnClose still runs the callback, and its default close then hides the form.
    TNotifyOnFormClose::Attach(bare, [&](TForm&) { ++calls; });
    bare.visible = true;
    bare.Close();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(bare.visible);
}

// Locks nest: only the first lock logs freeze, and only the last unlock logs unfreeze.
TEST(ApplicationHidingTest, LockUpdatesNests) {
    TrayRig rig;
    rig.icon->LockUpdates(true);
    rig.icon->LockUpdates(true);
    rig.icon->LockUpdates(false);
    EXPECT_EQ(rig.log, std::vector<std::string>{"freeze"});
    rig.icon->LockUpdates(false);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"freeze", "unfreeze"}));
    EXPECT_EQ(TTrayIcon::UpdateLockCount(), 0);
}

TEST(ApplicationHidingTest, ConstructionReleasesAnAlreadyParkedTaskBar) {
    TrayRig first;
    first.app.hiddenWindow = true;
    first.log.clear();
    // The second icon shares first's clock, desktop, backend and application, so its constructor
    // acts on the hidden window set up through first.
    TTrayIcon second(&first.mainForm,
                     TrayServices{first.clock, first.desktop, first.backend, first.app});
    EXPECT_EQ(first.log, (std::vector<std::string>{"hide taskbar", "release"}));
}

}  // namespace
}  // namespace zenolt::tray::testing
