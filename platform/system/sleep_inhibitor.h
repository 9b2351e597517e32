#pragma once

// Keeps the machine (and, when asked, the display) awake while something
// plays, over D-Bus with GDBus:
//  - keeping the display awake asks the session's screen saver
//    (org.freedesktop.ScreenSaver Inhibit), and falls back to a logind
//    "idle:sleep" block inhibitor on the system bus;
//  - keeping only the system awake takes a logind "sleep" block
//    inhibitor, so the screen may still blank.
// Keeping the display awake also holds off the X server's own screen saver
// (XScreenSaverHold): a session with a bare window manager has no D-Bus
// screen saver, and the server blanks the screen after its timeout.
// A failure to inhibit throws SleepInhibitError; the caller reports it
// and plays on. Not thread-safe: use one object from one thread.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mirl::platform::system {

class SleepInhibitError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SleepInhibitor {
  public:
    enum class Kind {
        displayAndSystem,  // neither the screen saver nor idle sleep start
        systemOnly,        // the screen saver may start, the system stays awake
    };

    struct Buses {
        // D-Bus addresses; absent means the usual session or system bus.
        std::optional<std::string> sessionAddress;
        std::optional<std::string> systemAddress;
        std::chrono::milliseconds callTimeout = std::chrono::seconds(2);
        // Whether to hold off the X server's screen saver, and on which
        // display (absent: DISPLAY).
        bool holdXScreenSaver = true;
        std::optional<std::string> xDisplay;
    };

    explicit SleepInhibitor(std::string applicationName);
    SleepInhibitor(std::string applicationName, Buses buses);
    ~SleepInhibitor();
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;

    // Holds an inhibition of this kind with the reason shown to the user,
    // releasing the one held before. Throws SleepInhibitError naming what
    // was tried when no mechanism accepts; nothing is held then.
    void inhibit(Kind kind, std::string_view reason);

    // Releases the held inhibition, if any. Never fails.
    void release();

    std::optional<Kind> heldKind() const;
    // What holds it, for the log: "org.freedesktop.ScreenSaver" or
    // "org.freedesktop.login1", then "X screen saver" when the X server's
    // saver is held off too; empty when nothing is held.
    std::vector<std::string> heldThrough() const;

    class Held;  // the held inhibition; defined in the implementation

  private:
    std::string applicationName_;
    Buses buses_;
    std::unique_ptr<Held> held_;
};

}  // namespace mirl::platform::system
