#pragma once
// The platform services the tray icon logic runs on. The Qt side implements them; tests use
// fakes. Everything is called on the user-interface thread.

#include <functional>
#include <memory>
#include <string>

#include "tray/TrayTypes.h"

namespace zenolt::tray {

// A millisecond tick counter (monotonic).
class ITickClock {
public:
    virtual ~ITickClock() = default;
    virtual double TickMs() = 0;
};

// One repeating timer served by the event loop.
class IPlatformTimer {
public:
    virtual ~IPlatformTimer() = default;
    virtual void SetHandler(std::function<void()> handler) = 0;
    virtual void SetInterval(int ms) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

// The three requests the notification area understands.
enum class NotifyRequest { kAdd = 0, kModify = 1, kDelete = 2 };

// Flags of the notify record: which of message, icon and tip are valid.
inline constexpr unsigned kNifMessage = 1;
inline constexpr unsigned kNifIcon = 2;
inline constexpr unsigned kNifTip = 4;

// What one request carries: the notify record of the classic shell protocol (88 bytes there),
// with the picture and the tip of at most 63 characters.
struct NotifyIconData {
    unsigned size = 88;
    int id = kTrayIconId;
    unsigned flags = 0;
    unsigned callbackMessage = msg::kTrayCallback;
    TrayPicture icon;
    std::string tip;
};

// The notification area. Refusals are not reported (the logic would ignore them anyway).
class ITrayBackend {
public:
    virtual ~ITrayBackend() = default;
    virtual void Notify(NotifyRequest request, const NotifyIconData& data) = 0;
};

// A popup menu that can be shown at a screen point.
class ITrayPopupMenu {
public:
    virtual ~ITrayPopupMenu() = default;
    virtual void PopupAt(TrayPoint screen) = 0;
};

// Cursor, keyboard state, the message queue, timers and icon loading.
class ITrayDesktop {
public:
    virtual ~ITrayDesktop() = default;
    virtual TrayPoint CursorPos() = 0;
    virtual TShiftState KeyState() = 0;
    // Runs the call after the current message has been handled.
    virtual void Post(std::function<void()> call) = 0;
    virtual std::unique_ptr<IPlatformTimer> CreateTimer() = 0;
    // Throws EFOpenError when the file cannot be opened as an icon.
    virtual TrayPicture LoadIconFile(const std::string& path) = 0;
    // A picture built into the program, by upper-case name, at edge x edge pixels.
    virtual TrayPicture LoadIconResource(const std::string& name, int edge) = 0;
};

}  // namespace zenolt::tray
