#pragma once
// Value types shared by the tray icon component, its timers and its platform services.

#include <cstdint>
#include <string>

#include "platform/Status.h"

namespace zenolt::tray {

// Which picture the icon shows. Ordinals are the stored values.
enum class TTrayIconState { tsEnabled = 0, tsDisabled = 1, tsAnimated = 2 };

enum class TTrayIconOption {
    toMinimizeToTray = 0,
    toUnclutterTaskBar = 1,  // stored only; no behaviour depends on it
    toCloseFormsOnHideApp = 2,
    toHideTaskBarIconOnShowApp = 3,
};

// A set of TTrayIconOption, stored as a bit set by ordinal.
class TTrayIconOptions {
public:
    constexpr TTrayIconOptions() = default;
    constexpr TTrayIconOptions(std::initializer_list<TTrayIconOption> members) {
        for (TTrayIconOption m : members) bits_ |= Bit(m);
    }
    static constexpr TTrayIconOptions FromBits(uint8_t bits) {
        TTrayIconOptions set;
        set.bits_ = bits & 0x0F;
        return set;
    }
    // toMinimizeToTray, toUnclutterTaskBar, toCloseFormsOnHideApp.
    static constexpr TTrayIconOptions Default() { return FromBits(7); }

    constexpr bool Has(TTrayIconOption m) const { return (bits_ & Bit(m)) != 0; }
    constexpr uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TTrayIconOptions&) const = default;

private:
    static constexpr uint8_t Bit(TTrayIconOption m) {
        return static_cast<uint8_t>(1u << static_cast<unsigned>(m));
    }
    uint8_t bits_ = 0;
};

// One choice, not a set: where the animation's frame names point.
enum class TTrayIconAnimationOptions { aoIconsInExe = 0, aoIconsAreFiles = 1 };

// Modifier keys and mouse buttons held at the moment of a mouse event.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssAlt = 1u << 1,
    ssCtrl = 1u << 2,
    ssLeft = 1u << 3,
    ssRight = 1u << 4,
    ssMiddle = 1u << 5,
};
using TShiftState = unsigned;

// Screen coordinates.
struct TrayPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TrayPoint&) const = default;
};

// A picture handed to the notification area: which file or built-in resource it comes from.
// The backend turns it into a real image; the logic only copies it around.
struct TrayPicture {
    enum class Kind { kEmpty, kFile, kResource };
    Kind kind = Kind::kEmpty;
    std::string name;  // file path, or resource name in upper case
    int size = 32;     // requested edge in pixels (frames from resources are loaded at 16)

    static TrayPicture File(std::string path) { return {Kind::kFile, std::move(path), 32}; }
    static TrayPicture Resource(std::string resource, int edge = 32) {
        return {Kind::kResource, std::move(resource), edge};
    }
    bool Empty() const { return kind == Kind::kEmpty; }
    bool operator==(const TrayPicture&) const = default;
};

// Misuse of a component; the message is shown to the user as it is.
class EInvalidOperation : public ZenoltError {
public:
    explicit EInvalidOperation(const std::string& message)
        : ZenoltError(Status::Kind::kInvalidArgument, message) {}
};

// An icon file that cannot be opened; the animation skips such a frame.
class EFOpenError : public ZenoltError {
public:
    explicit EFOpenError(const std::string& message)
        : ZenoltError(Status::Kind::kIoError, message) {}
};

// Message numbers of the icon's hidden receiver window and the mouse messages that the
// notification area reports through the callback message.
namespace msg {
inline constexpr unsigned kQueryEndSession = 17;
inline constexpr unsigned kEndSession = 22;
inline constexpr unsigned kUser = 1024;
inline constexpr unsigned kTrayCallback = kUser + 100;  // 1124
inline constexpr unsigned kDeferredCall = kUser + 101;  // 1125

inline constexpr unsigned kMouseMove = 512;
inline constexpr unsigned kLeftDown = 513;
inline constexpr unsigned kLeftUp = 514;
inline constexpr unsigned kLeftDoubleClick = 515;
inline constexpr unsigned kRightDown = 516;
inline constexpr unsigned kRightUp = 517;
inline constexpr unsigned kRightDoubleClick = 518;
inline constexpr unsigned kMiddleDown = 519;
inline constexpr unsigned kMiddleUp = 520;
inline constexpr unsigned kMiddleDoubleClick = 521;
}  // namespace msg

inline constexpr int kTrayIconId = 42;
inline constexpr size_t kTipCapacity = 63;  // characters; the buffer holds 64 with the zero

}  // namespace zenolt::tray
