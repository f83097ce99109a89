// Mouse notifications -> events, with the click wait, the deferred click and the exit poll.

#include <gtest/gtest.h>

#include "TrayFakes.h"

namespace zenolt::tray::testing {
namespace {

// A script step whose time is absolute from the start of Play, not a gap since the previous step.
struct Step {
    double at;         // ms after the start
    unsigned message;  // mouse message reported by the notification area
};

struct Seen {
    std::string event;
    double at;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) { return os << s.event << "@" << s.at; }

// Plays the steps and records click, double-click and popup events with their times.
std::vector<Seen> Play(TrayRig& rig, const std::vector<Step>& steps, double runAfter = 1000) {
    std::vector<Seen> seen;
    const double start = rig.clock.now;
    // Replaces OnClick for the run; OnDblClick stays whatever the caller set, and that decides
    // whether clicks wait for a possible double-click.
    rig.icon->OnClick = [&](TTrayIcon&) { seen.push_back({"click", rig.clock.now - start}); };
    for (const Step& s : steps) {
        // Runs up to the step's time: with start 1000 and a step at 80 reached from 1000 this is
        // RunFor(80), and two steps at the same time give RunFor(0), which only drains the queue.
        rig.RunFor(start + s.at - rig.clock.now);
        rig.Mouse(s.message);
    }
    // The tail run lets any click still waiting finish before the events are returned.
    rig.RunFor(runAfter);
    return seen;
}

using namespace msg;

// With OnDblClick set every press waits; a double-click inside the wait reports dblclick and drops
// the pending click, and each separate press gets its own wait counted from that press, so a press
// at 1000 clicks at 1450.
TEST(TrayIconMouseTest, ClickAndDoubleClickWithBothHandlers) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Seen> expected;
    } cases[] = {
        {"single press clicks after the wait",
         {{0, kMouseMove}, {0, kLeftDown}, {80, kLeftUp}},
         {{"click", 450}}},  // 400 ms, seen at the next 150 ms tick
        {"double-click only",
         {{0, kLeftDown}, {80, kLeftUp}, {200, kLeftDoubleClick}, {260, kLeftUp}},
         {{"dblclick", 200}}},
        {"right and middle presses click too",
         {{0, kRightDown}, {2000, kMiddleDown}},
         {{"click", 450}, {"click", 2450}}},
        {"two separate clicks",
         {{0, kLeftDown}, {1000, kLeftDown}},
         {{"click", 450}, {"click", 1450}}},
    };
    for (const Case& c : cases) {
        TrayRig rig;
        std::vector<Seen> seen;
        const double start = rig.clock.now;
        rig.icon->OnDblClick = [&](TTrayIcon&) {
            seen.push_back({"dblclick", rig.clock.now - start});
        };
        // Play's click events join the double-clicks recorded here in one list.
        for (const Seen& s : Play(rig, c.steps, 3000)) seen.push_back(s);
        // Sorting by time merges both streams into one timeline; no two events in these cases
        // share a time, so the order is exact.
        std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.at < b.at; });
        EXPECT_EQ(seen, c.expected) << c.name;
        // After 3000 ms of tail no case leaves a click waiting.
        EXPECT_FALSE(rig.icon->MsgWindow().ClickPending()) << c.name;
    }
}

TEST(TrayIconMouseTest, ClickWaitNeverEndsBeforeFourHundredMs) {
    TrayRig rig;
    rig.icon->OnDblClick = [](TTrayIcon&) {};
    int clicks = 0;
    rig.icon->OnClick = [&](TTrayIcon&) { ++clicks; };
    rig.RunFor(37);  // the press lands between ticks
    rig.Mouse(kLeftDown);
    // The press came at 37, so this run ends at press plus 399, one millisecond short of the 400
    // ms wait, and no click has fired yet.
    rig.RunFor(399);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(rig.icon->MsgWindow().ClickPending());
    // Another 150 ms is enough for the next tick to end the wait.
    rig.RunFor(150);
    EXPECT_EQ(clicks, 1);
}

// With no OnDblClick handler a press does not wait; the click is posted and runs on the next queue
// drain.
TEST(TrayIconMouseTest, WithoutDoubleClickHandlerEachPressClicksAfterTheMessage) {
    TrayRig rig;
    int clicks = 0;
    rig.icon->OnClick = [&](TTrayIcon&) { ++clicks; };
    rig.Mouse(kLeftDown);
    EXPECT_EQ(clicks, 0);  // deferred: not inside the notification
    rig.desktop.DrainQueue();
    EXPECT_EQ(clicks, 1);
    rig.Mouse(kLeftUp);
    rig.Mouse(kLeftDoubleClick);  // no handler to receive it
    rig.Mouse(kLeftUp);
    rig.desktop.DrainQueue();
    // The double-click message and the releases around it post no click.
    EXPECT_EQ(clicks, 1);
    rig.Mouse(kLeftDown);  // after a double-click, a press clicks again
    rig.desktop.DrainQueue();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(rig.icon->MsgWindow().ClickPending());
}

// AutoPopup with a menu shows the menu instead of clicking; if either is missing, the right press
// is an ordinary click.
TEST(TrayIconMouseTest, RightPressWithAutoPopup) {
    struct Case {
        bool autoPopup;
        bool menu;
        int clicks;
        size_t popups;
    } cases[] = {
        {true, true, 0, 1},
        {false, true, 1, 0},
        {true, false, 1, 0},
    };
    for (const Case& c : cases) {
        TrayRig rig;
        FakeMenu menu;
        rig.icon->SetAutoPopup(c.autoPopup);
        if (c.menu) rig.icon->SetPopupMenu(&menu);
        int clicks = 0;
        rig.icon->OnClick = [&](TTrayIcon&) { ++clicks; };
        rig.desktop.cursor = {500, 700};
        rig.Mouse(kMouseMove);
        rig.Mouse(kRightDown);
        // The short run drains the queue, so a posted click or popup has happened before the
        // checks.
        rig.RunFor(10);
        EXPECT_EQ(clicks, c.clicks) << c.autoPopup << c.menu;
        EXPECT_EQ(menu.shownAt.size(), c.popups) << c.autoPopup << c.menu;
        // The same last-button value is recorded in all three cases, whichever way the press was
        // handled.
        EXPECT_EQ(rig.icon->MsgWindow().LastButton(), 1);
    }
}

TEST(TrayIconMouseTest, PopupAtCursorUsesLastMovePositionNotThePress) {
    TrayRig rig;
    FakeMenu menu;
    rig.icon->SetPopupMenu(&menu);
    // Both handlers are set, so the click waits; the 600 ms run passes the 450 ms at which it ends
    // and the menu opens.
    rig.icon->OnClick = [&](TTrayIcon& icon) { icon.PopupAtCursor(); };
    rig.icon->OnDblClick = rig.icon->OnClick;
    rig.desktop.cursor = {10, 20};
    rig.Mouse(kMouseMove);
    rig.desktop.cursor = {90, 90};  // the press itself carries no position
    rig.Mouse(kLeftDown);
    rig.RunFor(600);
    ASSERT_EQ(menu.shownAt.size(), 1u);
    // The position of the last move, not the cursor at the press.
    EXPECT_EQ(menu.shownAt[0], (TrayPoint{10, 20}));
    // Foreground first, pending messages processed, then the menu; nothing of ours is
    // visible, so the desktop gets the foreground back.
    std::vector<std::string> expected = {"foreground", "process messages", "menu end",
                                         "foreground desktop"};
    EXPECT_EQ(rig.log, expected);

    rig.log.clear();
    // With the taskbar hidden but the main form visible, the log ends at menu end and the desktop
    // does not get the foreground.
    rig.app.taskBarVisible = false;
    rig.mainForm.visible = true;
    rig.icon->PopupAtCursor();
    EXPECT_EQ(rig.log.back(), "menu end");

    // Told the menu is going away, the icon drops its pointer; the next PopupAtCursor shows
    // nothing, so the count stays at the two from before.
    rig.icon->Notification(&menu);  // the menu goes away
    EXPECT_EQ(rig.icon->PopupMenu(), nullptr);
    rig.icon->PopupAtCursor();
    EXPECT_EQ(menu.shownAt.size(), 2u);
}

struct MouseLog {
    std::vector<std::string> events;
    void Attach(TTrayIcon& icon, bool enter, bool exit, bool move) {
        auto rec = [this](const char* name) {
            // Each event is logged as its name, x,y and the shift state as a number, so an
            // expected string pins all three.
            return [this, name](TTrayIcon&, TShiftState shift, int x, int y) {
                events.push_back(std::string(name) + " " + std::to_string(x) + "," +
                                 std::to_string(y) + " " + std::to_string(shift));
            };
        };
        if (enter) icon.OnMouseEnter = rec("enter");
        if (exit) icon.OnMouseExit = rec("exit");
        if (move) icon.OnMouseMove = rec("move");
    }
};

// Distances count from the last reported position 101,200: under 3 pixels on both axes stays
// inside, 3 or more on either axis is an exit, and the exit reports that last reported position,
// not where the cursor went.
TEST(TrayIconMouseTest, EnterMoveAndExitWithTheThreePixelRule) {
    struct Case {
        int dx, dy;
        bool exits;
    } cases[] = {
        {2, 2, false}, {-2, 0, false}, {3, 0, true}, {0, -3, true}, {-3, 2, true}, {40, 40, true},
    };
    for (const Case& c : cases) {
        TrayRig rig;
        MouseLog log;
        log.Attach(*rig.icon, true, true, true);
        rig.desktop.keys = ssShift | ssLeft;
        rig.desktop.cursor = {100, 200};
        rig.Mouse(kMouseMove);
        // The first move enters and reports the cursor and keys read from the desktop.
        EXPECT_EQ(log.events, std::vector<std::string>{"enter 100,200 9"});
        rig.desktop.cursor = {101, 200};
        rig.Mouse(kMouseMove);
        EXPECT_EQ(log.events.back(), "move 101,200 9");
        rig.desktop.cursor = {101 + c.dx, 200 + c.dy};
        rig.RunFor(71);  // the poll runs every 70 ms
        if (c.exits) {
            EXPECT_EQ(log.events.back(), "exit 101,200 9") << c.dx << "," << c.dy;
            EXPECT_FALSE(rig.icon->MsgWindow().MouseInside());
            EXPECT_FALSE(rig.icon->MsgWindow().ExitPollRunning());
        } else {
            // No exit and no extra event over 500 more ms of polling.
            rig.RunFor(500);
            EXPECT_EQ(log.events.size(), 2u) << c.dx << "," << c.dy;
            EXPECT_TRUE(rig.icon->MsgWindow().MouseInside());
        }
    }
}

TEST(TrayIconMouseTest, EnterAfterExitAndMoveOnlyHandlers) {
    TrayRig rig;
    MouseLog log;
    log.Attach(*rig.icon, false, true, true);  // exit without enter: the first move is swallowed
    rig.Mouse(kMouseMove);
    EXPECT_TRUE(log.events.empty());
    // The exit poll runs because an exit handler is set, even though nothing was reported.
    EXPECT_TRUE(rig.icon->MsgWindow().ExitPollRunning());
    rig.desktop.cursor = {5, 0};
    rig.RunFor(80);
    // The exit reports 0,0, the position of the swallowed first move, taken while the cursor still
    // had its default value.
    EXPECT_EQ(log.events, std::vector<std::string>{"exit 0,0 0"});
    rig.Mouse(kMouseMove);  // back again: a fresh arrival
    EXPECT_EQ(log.events.size(), 1u);
    // The second move after the fresh arrival reports, with the current cursor 5,0.
    rig.Mouse(kMouseMove);
    EXPECT_EQ(log.events.back(), "move 5,0 0");

    TrayRig plain;  // move only: every move reports, no poll runs
    MouseLog moves;
    moves.Attach(*plain.icon, false, false, true);
    plain.Mouse(kMouseMove);
    plain.Mouse(kMouseMove);
    EXPECT_EQ(moves.events.size(), 2u);
    EXPECT_FALSE(plain.icon->MsgWindow().ExitPollRunning());
}

TEST(TrayIconMouseTest, NoMoveEventWhileAClickIsPending) {
    TrayRig rig;
    MouseLog log;
    log.Attach(*rig.icon, false, false, true);
    rig.icon->OnDblClick = [](TTrayIcon&) {};
    // With OnDblClick set the press starts a wait, and moves during it, here at 0 and 200 ms,
    // produce no event.
    rig.Mouse(kLeftDown);
    rig.Mouse(kMouseMove);
    rig.RunFor(200);
    rig.Mouse(kMouseMove);
    EXPECT_TRUE(log.events.empty());
    rig.RunFor(300);
    // At 500 ms the wait has ended at 450, so this move reports.
    rig.Mouse(kMouseMove);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST(TrayIconMouseTest, SessionEndRemovesTheIcon) {
    TrayRig rig;
    auto& window = rig.icon->MsgWindow();
    // A query to end the session answers 1, an unknown message 0; an end-session message with 0
    // leaves the icon active, with 1 it deactivates and sends exactly one delete.
    EXPECT_EQ(window.HandleMessage(msg::kQueryEndSession, 0, 0), 1);
    EXPECT_EQ(window.HandleMessage(4711, 1, 2), 0);
    rig.icon->SetActive(true);
    window.HandleMessage(msg::kEndSession, 0, 0);  // not really ending
    EXPECT_TRUE(rig.icon->Active());
    window.HandleMessage(msg::kEndSession, 1, 0);
    EXPECT_FALSE(rig.icon->Active());
    EXPECT_EQ(rig.backend.Count(NotifyRequest::kDelete), 1u);
}

}  // namespace
}  // namespace zenolt::tray::testing
