/*
 * Tests TTimerManager against a fake clock and desktop. The manager drives a single desktop timer,
 * whose period follows the enabled items that have handlers. On each tick it fires every item
 * whose interval has passed since its last firing. Every case builds a fresh TimerRig and moves
 * fake time forward with RunFor.
 */
#include "tray/TTimerManager.h"

#include <gtest/gtest.h>

#include "TrayFakes.h"

namespace zenolt::tray::testing {
namespace {

// The members are declared in dependency order. The manager asks the desktop for its timer while
// it is constructed, so timer can then refer to the first timer the desktop made.
struct TimerRig {
    FakeClock clock;
    FakeDesktop desktop{clock};
    TTimerManager manager{clock, desktop.CreateTimer()};
    FakeTimer& timer = *desktop.timers.front();
    std::vector<std::pair<std::string, double>> fired;

    TTimerItem::Handler Recorder(std::string name) {
        // Each firing records the item's name and the fake time, so whole sequences can be
        // compared.
        return [this, name](TTimerItem&) { fired.push_back({name, clock.now}); };
    }
};

// Each case traces the rule. Items of 400 and 70 give 70, and a lone 1000 gives the 150 cap. 10 is
// raised to 55, and with no enabled item the timer stays off.
TEST(TimerManagerTest, PeriodIsSmallestEnabledIntervalCappedAt150) {
    struct Case {
        std::vector<std::pair<bool, int>> items;  // enabled, interval
        bool timerOn;
        int period;
    } cases[] = {
        {{}, false, 0},
        {{{false, 70}}, false, 0},
        {{{true, 1000}}, true, 150},
        {{{true, 400}, {true, 70}}, true, 70},
        {{{true, 400}, {false, 70}, {true, 120}}, true, 120},
        {{{true, 10}}, true, 55},  // below the interval range: brought up to 55
    };
    for (const Case& c : cases) {
        TimerRig rig;
        rig.manager.SetEnabled(true);
        // The items are added after enabling, so each AddItem recomputes the timer's period.
        for (auto [on, ms] : c.items) rig.manager.AddItem(on, ms, rig.Recorder("x"));
        EXPECT_EQ(rig.timer.enabled, c.timerOn) << c.items.size();
        if (c.timerOn) {
            EXPECT_EQ(rig.timer.interval, c.period) << c.items.size();
        }
    }
}

TEST(TimerManagerTest, ItemsWithoutHandlerNeitherCountNorFire) {
    TimerRig rig;
    rig.manager.SetEnabled(true);
    // An item with a null handler counts as no item. The timer stays off, and the later 1000 ms
    // item gives 150, not 70.
    rig.manager.AddItem(true, 70, nullptr);
    EXPECT_FALSE(rig.timer.enabled);
    rig.manager.AddItem(true, 1000, rig.Recorder("slow"));
    EXPECT_EQ(rig.timer.interval, 150);
}

TEST(TimerManagerTest, DisabledManagerSchedulesNothingUntilEnabled) {
    TimerRig rig;
    TTimerItem* item = rig.manager.AddItem(true, 100, rig.Recorder("a"));
    EXPECT_FALSE(rig.timer.enabled);
    rig.desktop.RunFor(500);
    EXPECT_TRUE(rig.fired.empty());
    rig.manager.SetEnabled(true);
    EXPECT_TRUE(rig.timer.enabled);
    EXPECT_EQ(rig.timer.interval, 100);
    // Enabling the manager restarts each item's count from the current time, not from when the
    // item was added.
    EXPECT_EQ(item->LastFired(), rig.clock.now);
}

TEST(TimerManagerTest, ItemFiresOnFirstTickAtLeastItsIntervalAfterLastFiring) {
    TimerRig rig;
    rig.manager.SetEnabled(true);
    const double start = rig.clock.now;
    rig.manager.AddItem(true, 400, rig.Recorder("click"));
    rig.manager.AddItem(true, 1000, rig.Recorder("frame"));
    // Each firing restarts the item's count at the tick where it fired. So after 450, click needs
    // 850, which the tick at 900 reaches first.
    rig.desktop.RunFor(2100);
    // Ticks every 150 ms: 400 ms are reached at 450, 1000 ms at 1050.
    std::vector<std::pair<std::string, double>> expected = {
        {"click", start + 450},  {"click", start + 900},  {"frame", start + 1050},
        {"click", start + 1350}, {"click", start + 1800}, {"frame", start + 2100},
    };
    EXPECT_EQ(rig.fired, expected);
}

TEST(TimerManagerTest, RecalculationRestartsEveryEnabledItem) {
    TimerRig rig;
    rig.manager.SetEnabled(true);
    const double start = rig.clock.now;
    rig.manager.AddItem(true, 300, rig.Recorder("a"));
    TTimerItem* b = rig.manager.AddItem(false, 300, rig.Recorder("b"));
    rig.desktop.RunFor(200);
    b->SetEnabled(true);  // restarts a's count too
    rig.desktop.RunFor(400);
    // Before 200 nothing fires, since the only tick, at 150, is short of 300. The restart at 200
    // moves both counts, and of the ticks at 350 and 500, only 500 reaches 300 ms.
    std::vector<std::pair<std::string, double>> expected = {{"a", start + 200 + 300},
                                                            {"b", start + 200 + 300}};
    EXPECT_EQ(rig.fired, expected);
}

TEST(TimerManagerTest, SettersRecalculateOnlyOnChange) {
    TimerRig rig;
    rig.manager.SetEnabled(true);
    TTimerItem* item = rig.manager.AddItem(false, 400, rig.Recorder("a"));
    item->SetInterval(90);  // disabled: stored, no schedule
    EXPECT_FALSE(rig.timer.enabled);
    item->SetEnabled(true);
    EXPECT_EQ(rig.timer.interval, 90);
    rig.clock.now += 50;
    item->SetEnabled(true);  // unchanged: the count goes on
    // LastFired is still 50 ms back, so the unchanged SetEnabled did not restart the count.
    EXPECT_EQ(item->LastFired(), rig.clock.now - 50);
    item->SetInterval(80);
    EXPECT_EQ(rig.timer.interval, 80);
    EXPECT_EQ(item->LastFired(), rig.clock.now);
    item->SetEnabled(false);
    EXPECT_FALSE(rig.timer.enabled);
}

TEST(TimerManagerTest, HandlerMayAddItemsWhileTicking) {
    TimerRig rig;
    rig.manager.SetEnabled(true);
    int added = 0;
    rig.manager.AddItem(true, 100, [&](TTimerItem& self) {
        if (added++ < 20) rig.manager.AddItem(true, 100, rig.Recorder("child"));
        self.SetEnabled(false);
    });
    rig.desktop.RunFor(1000);
    // The parent disables itself on its first run, so it adds exactly one child, and that child
    // fires within the same RunFor.
    EXPECT_EQ(added, 1);
    EXPECT_FALSE(rig.fired.empty());
}

}  // namespace
}  // namespace zenolt::tray::testing
