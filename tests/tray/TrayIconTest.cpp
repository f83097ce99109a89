// Properties, the notification area requests, the tip, the animation, the state guard and
// the deferred-call slot.

#include <gtest/gtest.h>

#include "TrayFakes.h"

namespace zenolt::tray::testing {
namespace {

TEST(TrayIconTest, DefaultsAndOwnerCheck) {
    TrayRig rig;
    TTrayIcon& icon = *rig.icon;
    EXPECT_FALSE(icon.Active());
    EXPECT_FALSE(icon.AutoPopup());
    EXPECT_TRUE(icon.ShowHint());
    EXPECT_EQ(icon.Hint(), "");
    EXPECT_EQ(icon.State(), TTrayIconState::tsEnabled);
    EXPECT_EQ(icon.Options().Bits(), 7);
    EXPECT_TRUE(icon.Options().Has(TTrayIconOption::toMinimizeToTray));
    EXPECT_FALSE(icon.Options().Has(TTrayIconOption::toHideTaskBarIconOnShowApp));
    EXPECT_EQ(icon.PopupMenu(), nullptr);
    EXPECT_EQ(icon.Animation().Interval(), 1000);
    EXPECT_TRUE(icon.Animation().Icons().empty());
    EXPECT_EQ(icon.Animation().Options(), TTrayIconAnimationOptions::aoIconsAreFiles);
    EXPECT_TRUE(rig.backend.records.empty());  // nothing is added before Active
    // Construction already registers the minimise and restore handlers with the application.
    EXPECT_TRUE(rig.app.onMinimize && rig.app.onRestore);

    try {
        // An icon without an owning form is refused at construction with this exact message.
        TTrayIcon orphan(nullptr, TrayServices{rig.clock, rig.desktop, rig.backend, rig.app});
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "TrayIcons must be owned by a Form !");
    }
}

TEST(TrayIconTest, ActiveAddsModifiesAndDeletes) {
    TrayRig rig;
    TTrayIcon& icon = *rig.icon;
    icon.SetIcon(TrayPicture::Resource("ZENOLT"));
    icon.SetHint("Zenolt - Click to Print Label");
    EXPECT_TRUE(rig.backend.records.empty());
    icon.SetActive(true);
    icon.SetActive(true);  // already there
    // The second SetActive(true) sent nothing, so there is exactly one add.
    ASSERT_EQ(rig.backend.records.size(), 1u);
    const NotifyRecord& add = rig.backend.records[0];
    EXPECT_EQ(add.request, NotifyRequest::kAdd);
    // The add's fixed fields are pinned by value, along with the icon and tip set while inactive.
    EXPECT_EQ(add.data.size, 88u);
    EXPECT_EQ(add.data.id, 42);
    EXPECT_EQ(add.data.flags, 7u);
    EXPECT_EQ(add.data.callbackMessage, 1124u);
    EXPECT_EQ(add.data.icon, TrayPicture::Resource("ZENOLT"));
    EXPECT_EQ(add.data.tip, "Zenolt - Click to Print Label");

    icon.SetDisabledIcon(TrayPicture::File("/x/off.ico"));
    // While active, moving to disabled sends a modify carrying the disabled picture instead of the
    // normal one.
    icon.SetState(TTrayIconState::tsDisabled);
    EXPECT_EQ(rig.backend.records.back().request, NotifyRequest::kModify);
    EXPECT_EQ(rig.backend.records.back().data.icon, TrayPicture::File("/x/off.ico"));

    icon.SetActive(false);
    EXPECT_EQ(rig.backend.records.back().request, NotifyRequest::kDelete);
    const size_t before = rig.backend.records.size();
    icon.SetIcon(TrayPicture::File("/x/new.ico"));  // inactive: copied, nothing sent
    EXPECT_EQ(rig.backend.records.size(), before);

    icon.SetActive(true);
    rig.icon.reset();  // destruction removes the icon and the application's handlers
    EXPECT_EQ(rig.backend.records.back().request, NotifyRequest::kDelete);
    EXPECT_FALSE(rig.app.onMinimize || rig.app.onRestore);
}

// The tip keeps at most 63 characters of the hint, counted as characters: a three-byte unit
// repeated 70 times gives a tip of 63 times 3, 189 bytes.
TEST(TrayIconTest, TipIsTheFirst63CharactersOfTheHint) {
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 70; ++i) euros += euro;
    struct Case {
        std::string hint;
        bool showHint;
        std::string tip;
    } cases[] = {
        {"", true, ""},
        {"short", true, "short"},
        {std::string(63, 'a'), true, std::string(63, 'a')},
        {std::string(100, 'b'), true, std::string(63, 'b')},
        {std::string(300, 'c'), true, std::string(63, 'c')},
        {euros, true, euros.substr(0, 63 * 3)},  // characters, not bytes
        {"anything", false, ""},
    };
    for (const Case& c : cases) {
        TrayRig rig;
        // Activated first, so each SetHint sends a modify and the last record carries the tip.
        rig.icon->SetActive(true);
        rig.icon->SetShowHint(c.showHint);
        rig.icon->SetHint(c.hint);
        EXPECT_EQ(rig.icon->Tip(), c.tip) << c.hint.size();
        EXPECT_EQ(rig.backend.records.back().data.tip, c.tip) << c.hint.size();
        // Hint keeps the full text, whatever the tip shows.
        EXPECT_EQ(rig.icon->Hint(), c.hint);
    }

    TrayRig rig;  // the tip follows the hint only while ShowHint is on
    rig.icon->SetHint("first");
    // Turning ShowHint off empties the tip; a hint set afterwards is stored but not shown until
    // ShowHint is on again.
    rig.icon->SetShowHint(false);
    rig.icon->SetHint("second");
    EXPECT_EQ(rig.icon->Tip(), "");
    rig.icon->SetShowHint(true);
    EXPECT_EQ(rig.icon->Tip(), "second");
}

// Frames shown and the picture showing when OnAnimation fired, for the program's setting.
struct AnimationRig : TrayRig {
    std::vector<std::string> shown;
    std::vector<std::string> beforeEach;
    AnimationRig() {
        icon->Animation().SetOptions(TTrayIconAnimationOptions::aoIconsInExe);
        // Frame names are given in mixed case; the tests expect them back upper-cased.
        icon->Animation().SetIcons({"zenolt1", "Zenolt2"});
        // Records the picture showing when OnAnimation fires, which is still the frame before the
        // one about to be shown.
        icon->OnAnimation = [this](TTrayIcon& i) { beforeEach.push_back(i.CurrentIcon().name); };
    }
    void CollectShown() {
        shown.clear();
        for (const NotifyRecord& r : backend.records) {
            // Deletes are skipped, so shown is the sequence of pictures sent by adds and modifies.
            if (r.request != NotifyRequest::kDelete) shown.push_back(r.data.icon.name);
        }
    }
};

TEST(TrayIconTest, TwoFramesAlternateEverySecondFrameZeroFirst) {
    AnimationRig rig;
    rig.icon->SetState(TTrayIconState::tsAnimated);  // inactive: stored only
    EXPECT_TRUE(rig.backend.records.empty());
    // The first timer the desktop made stays off while the icon is inactive, even with the state
    // set to animated.
    EXPECT_FALSE(rig.desktop.timers[0]->enabled);
    rig.icon->SetActive(true);
    // 1000 ms are reached at the seventh 150 ms tick: a frame every 1050 ms.
    rig.RunFor(3 * 1050 + 10);
    rig.CollectShown();
    // Added, then the start's first tick shows frame 0; then one frame a second.
    std::vector<std::string> expected = {"ZENOLT1", "ZENOLT1", "ZENOLT2", "ZENOLT1", "ZENOLT2"};
    EXPECT_EQ(rig.shown, expected);
    // Frames from the program are loaded at edge 16.
    EXPECT_EQ(rig.backend.records.back().data.icon.size, 16);
    // OnAnimation fires before the frame it precedes is shown.
    std::vector<std::string> before = {"ZENOLT1", "ZENOLT1", "ZENOLT2", "ZENOLT1"};
    EXPECT_EQ(rig.beforeEach, before);

    rig.icon->SetState(TTrayIconState::tsEnabled);  // leaving the animation stops it
    const size_t count = rig.backend.records.size();
    rig.RunFor(3000);
    EXPECT_EQ(rig.backend.records.size(), count);
}

TEST(TrayIconTest, IntervalChangeRestartsAtFrameZero) {
    AnimationRig rig;
    rig.icon->SetState(TTrayIconState::tsAnimated);
    rig.icon->SetActive(true);
    rig.RunFor(1100);
    EXPECT_EQ(rig.icon->Animation().FrameIndex(), 0u);  // frame 1 showing, 0 next
    rig.RunFor(1050);
    EXPECT_EQ(rig.icon->Animation().FrameIndex(), 1u);
    // Cleared so only the frames shown after the interval change are collected.
    rig.backend.records.clear();
    rig.icon->Animation().SetInterval(500);  // frame 0 at once, then every 600 ms
    rig.RunFor(1250);
    rig.CollectShown();
    std::vector<std::string> expected = {"ZENOLT1", "ZENOLT2", "ZENOLT1"};
    EXPECT_EQ(rig.shown, expected);
    // Index 1 after the three frames 0, 1, 0 at 0, 600 and 1200 ms.
    EXPECT_EQ(rig.icon->Animation().FrameIndex(), 1u);
    rig.icon->Animation().SetIcons({"A", "B", "C"});  // a new list starts at frame 0
    EXPECT_EQ(rig.icon->Animation().FrameIndex(), 0u);
}

// A frame whose file fails to load leaves the picture unchanged: a.ico stays through the missing
// frame's turn, then c.ico, then back to a.ico.
TEST(TrayIconTest, UnreadableFrameFileKeepsThePreviousPicture) {
    TrayRig rig;
    rig.icon->Animation().SetIcons({"/f/a.ico", "/f/missing.ico", "/f/c.ico"});
    rig.desktop.missingFiles.insert("/f/missing.ico");
    rig.icon->SetState(TTrayIconState::tsAnimated);
    rig.icon->SetActive(true);
    std::vector<std::string> seen = {rig.icon->CurrentIcon().name};
    for (int i = 0; i < 3; ++i) {
        rig.RunFor(1050);
        seen.push_back(rig.icon->CurrentIcon().name);
    }
    std::vector<std::string> expected = {"/f/a.ico", "/f/a.ico", "/f/c.ico", "/f/a.ico"};
    EXPECT_EQ(seen, expected);

    TrayRig empty;  // no frames at all: the icon keeps its picture
    empty.icon->SetIcon(TrayPicture::Resource("ZENOLT"));
    empty.icon->SetState(TTrayIconState::tsAnimated);
    empty.icon->SetActive(true);
    empty.RunFor(2500);
    // With an empty frame list the picture set before animation survives 2500 ms of ticks.
    EXPECT_EQ(empty.icon->CurrentIcon(), TrayPicture::Resource("ZENOLT"));
}

TEST(TrayIconTest, StateChangingEventAndItsGuard) {
    TrayRig rig;
    TTrayIcon& icon = *rig.icon;
    icon.SetActive(true);
    std::vector<TTrayIconState> asked;
    icon.OnStateChanging = [&](TTrayIcon&, TTrayIconState& s) { asked.push_back(s); };
    icon.SetState(TTrayIconState::tsEnabled);  // unchanged: no event
    EXPECT_TRUE(asked.empty());
    icon.SetState(TTrayIconState::tsDisabled);
    EXPECT_EQ(asked, std::vector<TTrayIconState>{TTrayIconState::tsDisabled});
    EXPECT_EQ(icon.State(), TTrayIconState::tsDisabled);

    // A handler that sets the current state back cancels the change.
    icon.OnStateChanging = [](TTrayIcon& i, TTrayIconState& s) { s = i.State(); };
    icon.SetState(TTrayIconState::tsAnimated);
    EXPECT_EQ(icon.State(), TTrayIconState::tsDisabled);

    // Assigning State from the handler, even of another icon, fails; the guard is cleared.
    TrayRig other;
    icon.OnStateChanging = [&](TTrayIcon&, TTrayIconState&) {
        other.icon->SetState(TTrayIconState::tsAnimated);
    };
    // The exception raised inside the handler comes out of the outer SetState, and this icon's
    // State stays as it was.
    try {
        icon.SetState(TTrayIconState::tsEnabled);
        FAIL() << "no exception";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(),
                     "You cannot modify the state property in the OnStateChanging event !!!");
    }
    EXPECT_EQ(icon.State(), TTrayIconState::tsDisabled);

    // A handler that fails does not leave the guard set for later assignments.
    icon.OnStateChanging = [](TTrayIcon&, TTrayIconState&) { throw std::runtime_error("x"); };
    // An exception from the handler itself passes through unchanged, and afterwards another icon
    // can assign State again, so the guard is lifted on that path too.
    EXPECT_THROW(icon.SetState(TTrayIconState::tsEnabled), std::runtime_error);
    EXPECT_NO_THROW(other.icon->SetState(TTrayIconState::tsEnabled));
    icon.OnStateChanging = nullptr;
    // With no handler the change goes through directly.
    icon.SetState(TTrayIconState::tsEnabled);
    EXPECT_EQ(icon.State(), TTrayIconState::tsEnabled);
}

// Between BeginLoading and Loaded every property is only stored; Loaded then sends a single add
// with the hint, shows frame 0 at edge 16 and starts the first timer.
TEST(TrayIconTest, LoadingDefersTheIconUntilLoaded) {
    TrayRig rig;
    TTrayIcon& icon = *rig.icon;
    icon.BeginLoading();
    icon.SetActive(true);
    icon.Animation().SetOptions(TTrayIconAnimationOptions::aoIconsInExe);
    icon.Animation().SetIcons({"ZENOLT1", "ZENOLT2"});
    icon.SetHint("Zenolt - Click to Print Label");
    icon.SetState(TTrayIconState::tsAnimated);
    EXPECT_TRUE(rig.backend.records.empty());
    icon.Loaded();
    ASSERT_FALSE(rig.backend.records.empty());
    EXPECT_EQ(rig.backend.records[0].request, NotifyRequest::kAdd);
    EXPECT_EQ(rig.backend.records[0].data.tip, "Zenolt - Click to Print Label");
    EXPECT_EQ(rig.backend.Count(NotifyRequest::kAdd), 1u);
    EXPECT_EQ(rig.icon->CurrentIcon(), TrayPicture::Resource("ZENOLT1", 16));
    EXPECT_TRUE(rig.desktop.timers[0]->enabled);
}

TEST(TrayIconTest, DeferredSlotHoldsOneCall) {
    TrayRig rig;
    std::vector<intptr_t> ran;
    rig.icon->PostDeferred([&](intptr_t a) { ran.push_back(a); }, 1);
    // The icon has one slot: the second post overwrites the call stored by the first, while both
    // still queue a message.
    rig.icon->PostDeferred([&](intptr_t a) { ran.push_back(a); }, 2);
    EXPECT_TRUE(ran.empty());
    rig.desktop.DrainQueue();  // the first message runs the second call; the second finds none
    EXPECT_EQ(ran, std::vector<intptr_t>{2});

    rig.icon->PostDeferred([](intptr_t) { throw std::runtime_error("lost"); }, 3);
    // The throwing call's exception does not reach the queue drain, and the slot ends up empty, so
    // a later deferred-call message finds nothing to run.
    EXPECT_NO_THROW(rig.desktop.DrainQueue());
    rig.icon->MsgWindow().HandleMessage(msg::kDeferredCall, 0, 0);  // slot cleared
    EXPECT_EQ(ran.size(), 1u);

    // A call still queued when the icon goes away does nothing.
    rig.icon->PostDeferred([&](intptr_t a) { ran.push_back(a); }, 4);
    // The icon is destroyed while its message is still queued; draining afterwards runs nothing.
    rig.icon.reset();
    rig.desktop.DrainQueue();
    EXPECT_EQ(ran.size(), 1u);
}

}  // namespace
}  // namespace zenolt::tray::testing
