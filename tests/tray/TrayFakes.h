/*
 * Lets TTrayIcon run with no real desktop: FakeDesktop keeps posted calls in a queue and a raw
 * pointer to each timer it creates, and its RunFor moves the shared FakeClock forward in 1 ms
 * steps, firing each due timer and then draining the queue, so time passes only when a test asks.
 * FakeBackend and FakeMenu keep every request they get. FakeApp and FakeForm write short text
 * entries into one shared log, which lets a test check the order of calls across application and
 * form. TrayRig builds them in member order and creates the icon last, after the main form is
 * registered with the application.
 */
#pragma once
// Fakes for the tray logic: a clock moved by hand, timers and a message queue driven by
// RunFor, a notification area and an application that record what they are told.

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tray/TTrayIcon.h"

namespace zenolt::tray::testing {

class FakeClock : public ITickClock {
public:
    double TickMs() override { return now; }
    double now = 1000;  // any start; nothing depends on zero
};

class FakeTimer : public IPlatformTimer {
public:
    void SetHandler(std::function<void()> h) override { handler = std::move(h); }
    void SetInterval(int ms) override { interval = ms; }
    void SetEnabled(bool on) override {
        // Only a change from off to on restarts the interval, so enabling a running timer again
        // does not delay its next tick; the start is read through clock, which CreateTimer sets
        // before handing the timer out.
        if (on && !enabled) startedAt = *clock;
        enabled = on;
    }
    // Points at the creating desktop's FakeClock::now, so every timer reads the same time that
    // RunFor advances.
    const double* clock = nullptr;
    std::function<void()> handler;
    int interval = 0;
    bool enabled = false;
    // Clock reading at the last enable or tick; RunFor fires the timer once now minus this reaches
    // interval.
    double startedAt = 0;
};

class FakeDesktop : public ITrayDesktop {
public:
    explicit FakeDesktop(FakeClock& clock) : clock_(clock) {}

    TrayPoint CursorPos() override { return cursor; }
    TShiftState KeyState() override { return keys; }
    void Post(std::function<void()> call) override { queue.push_back(std::move(call)); }
    // The caller owns the timer while the desktop keeps only a raw pointer that RunFor
    // dereferences, so a timer has to outlive any later RunFor on this desktop.
    std::unique_ptr<IPlatformTimer> CreateTimer() override {
        auto timer = std::make_unique<FakeTimer>();
        timer->clock = &clock_.now;
        timers.push_back(timer.get());
        return timer;
    }
    TrayPicture LoadIconFile(const std::string& path) override {
        // A path listed in missingFiles throws EFOpenError as an unreadable file would; any other
        // path becomes a file picture without touching the disk.
        if (missingFiles.count(path)) throw EFOpenError("Cannot open file " + path);
        return TrayPicture::File(path);
    }
    TrayPicture LoadIconResource(const std::string& name, int edge) override {
        return TrayPicture::Resource(name, edge);
    }

    // Runs posted calls, including those they post, like a message loop between messages.
    void DrainQueue() {
        // Emptiness is checked again after every call, so calls posted while draining run in the
        // same drain; a call that always posts another keeps the loop going.
        while (!queue.empty()) {
            // Taken off the queue before it runs, so anything it posts lands behind the calls
            // already waiting.
            auto call = std::move(queue.front());
            queue.pop_front();
            call();
        }
    }

    // Moves time forward 1 ms at a time; the platform timers tick at their interval.
    void RunFor(double ms) {
        // Calls already posted run first, at the current time, before any millisecond passes.
        DrainQueue();
        // The end is fixed up front and the clock moves in whole steps, so a fractional span
        // rounds up: RunFor(0.5) still advances 1 ms, and RunFor(0) only drains the queue.
        const double end = clock_.now + ms;
        while (clock_.now < end) {
            clock_.now += 1;
            // Indexed rather than iterated, because a handler may create a timer and grow the
            // vector; a timer added that way is checked in the same millisecond.
            for (size_t i = 0; i < timers.size(); ++i) {
                FakeTimer* t = timers[i];
                // Example: interval 150 enabled at 1000 fires at 1150, 1300, 1450; resetting
                // startedAt to the tick time keeps later ticks on that grid. An interval of zero
                // or less never fires.
                if (t->enabled && t->interval > 0 && clock_.now - t->startedAt >= t->interval) {
                    t->startedAt = clock_.now;
                    if (t->handler) t->handler();
                }
            }
            // Draining after every millisecond lets calls posted by a tick run before the next
            // one, as a message loop would between messages.
            DrainQueue();
        }
    }

    TrayPoint cursor;
    TShiftState keys = 0;
    std::deque<std::function<void()>> queue;
    std::vector<FakeTimer*> timers;
    std::set<std::string> missingFiles;

private:
    FakeClock& clock_;
};

struct NotifyRecord {
    NotifyRequest request;
    NotifyIconData data;
};

class FakeBackend : public ITrayBackend {
public:
    // Every request is appended in arrival order, repeats included, so tests can read both the
    // sequence and the last state sent.
    void Notify(NotifyRequest request, const NotifyIconData& data) override {
        records.push_back({request, data});
    }
    size_t Count(NotifyRequest request) const {
        return std::count_if(records.begin(), records.end(),
                             [&](const NotifyRecord& r) { return r.request == request; });
    }
    std::vector<NotifyRecord> records;
};

class FakeMenu : public ITrayPopupMenu {
public:
    void PopupAt(TrayPoint p) override { shownAt.push_back(p); }
    std::vector<TrayPoint> shownAt;
};

class FakeApp;

class FakeForm : public TForm {
public:
    // Writes into a log it does not own, the application's in TrayRig, so form and application
    // entries interleave in call order; that log has to outlive the form.
    FakeForm(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    bool Visible() const override { return visible; }
    void Show() override {
        log_.push_back("show " + name_);
        visible = true;
    }
    void Hide() override {
        log_.push_back("hide " + name_);
        visible = false;
    }
    void ShowWindowNormal() override {
        log_.push_back("shownormal " + name_);
        visible = true;
    }
    void Close() override {
        log_.push_back("close " + name_);
        TForm::Close();
    }
    bool visible = false;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

class FakeApp : public ITrayApplication {
public:
    bool HiddenWindowExists() override { return hiddenWindow; }
    // Logs every attempt; the result and hiddenWindow both follow canRegister, so setting
    // canRegister false makes registration fail and retries can be counted with CountOf("create
    // hidden").
    bool CreateHiddenWindow() override {
        log.push_back("create hidden");
        hiddenWindow = canRegister;
        return canRegister;
    }
    bool TaskBarVisible() override { return taskBarVisible; }
    bool TaskBarIconic() override { return iconic; }
    void ParkTaskBar() override {
        log.push_back("park");
        parked = true;
    }
    void ReleaseTaskBar() override {
        log.push_back("release");
        parked = false;
    }
    void HideTaskBar() override {
        log.push_back("hide taskbar");
        taskBarVisible = false;
    }
    // Also clears iconic, so a taskbar shown normally never still counts as minimised.
    void ShowTaskBarNormal() override {
        log.push_back("show taskbar");
        taskBarVisible = true;
        iconic = false;
    }
    void MinimizeTaskBar() override {
        log.push_back("minimize taskbar");
        iconic = true;
    }
    void ForegroundTaskBar() override { log.push_back("foreground"); }
    void ActivateTaskBar() override { log.push_back("activate"); }
    void ForegroundDesktop() override { log.push_back("foreground desktop"); }
    void PostMenuEnd() override { log.push_back("menu end"); }
    // Clears iconic before calling the restore handler, so the handler sees the restored state;
    // the handler is whatever the icon passed to SetMinimizeRestoreHandlers, and an empty one is
    // skipped.
    void Restore() override {
        log.push_back("restore");
        iconic = false;
        if (onRestore) onRestore();
    }
    void NormalizeTopMost() override { log.push_back("normalize topmost"); }
    void ProcessMessages() override { log.push_back("process messages"); }
    void FreezeDrawing(bool freeze) override { log.push_back(freeze ? "freeze" : "unfreeze"); }
    TForm* MainForm() override { return mainForm; }
    std::vector<TForm*> Forms() override { return forms; }
    // Kept exactly as passed; empty functions leave Minimize and Restore with nothing to call.
    void SetMinimizeRestoreHandlers(std::function<void()> minimize,
                                    std::function<void()> restore) override {
        onMinimize = std::move(minimize);
        onRestore = std::move(restore);
    }

    // The user minimises the application.
    void Minimize() {
        // Sets iconic before the handler runs, so the handler already sees a minimised
        // application.
        iconic = true;
        if (onMinimize) onMinimize();
    }

    size_t CountOf(const std::string& entry) const {
        return std::count(log.begin(), log.end(), entry);
    }

    std::vector<std::string> log;
    bool hiddenWindow = false;
    bool canRegister = true;
    bool taskBarVisible = true;
    bool iconic = false;
    bool parked = false;
    TForm* mainForm = nullptr;
    std::vector<TForm*> forms;
    std::function<void()> onMinimize;
    std::function<void()> onRestore;
};

// One tray icon on fakes, owned by a main form that is the application's first form.
struct TrayRig {
    // Member order is construction order: the clock comes before the desktop that holds a
    // reference to it, and app before log and mainForm, which bind to app.log.
    FakeClock clock;
    FakeDesktop desktop{clock};
    FakeBackend backend;
    FakeApp app;
    std::vector<std::string>& log = app.log;
    FakeForm mainForm{"main", app.log};
    // Created in the constructor body after the main form is registered, and declared last so it
    // is destroyed first, while every fake it uses still exists.
    std::unique_ptr<TTrayIcon> icon;

    TrayRig() {
        app.mainForm = &mainForm;
        app.forms = {&mainForm};
        // The icon gets the main form as owner and the four fakes as its services.
        icon = std::make_unique<TTrayIcon>(&mainForm, TrayServices{clock, desktop, backend, app});
    }

    // The notification area reports a mouse message.
    void Mouse(unsigned mouseMessage) {
        // Delivers the callback message with kTrayIconId as the icon id, as the notification area
        // reports a mouse event to the icon's message window.
        icon->MsgWindow().HandleMessage(msg::kTrayCallback, kTrayIconId, mouseMessage);
    }
    void RunFor(double ms) { desktop.RunFor(ms); }
};

}  // namespace zenolt::tray::testing
