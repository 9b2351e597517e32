#pragma once

// Keeps the X server's own screen saver (and its display power saving) from
// starting, for sessions where no desktop service owns the screen saver
// (a bare window manager such as openbox or i3). The X screen-saver
// extension's suspend is used where the server has it; elsewhere the
// server's idle timer is reset from a worker thread at a fraction of its
// timeout. The hold ends when the object is destroyed, and the server ends
// a suspend by itself should the process die. A lost X server never ends
// the process. Not thread-safe: create and destroy it on one thread.

#include <memory>
#include <optional>
#include <string>

namespace mirl::platform::system {

class XScreenSaverHold {
  public:
    enum class Means { suspend, periodicReset };

    // Holds off the screen saver of the X display named (DISPLAY when
    // absent). Returns null when no X server answers there: nothing to hold.
    static std::unique_ptr<XScreenSaverHold> start(
        const std::optional<std::string>& displayName = std::nullopt);
    ~XScreenSaverHold();
    XScreenSaverHold(const XScreenSaverHold&) = delete;
    XScreenSaverHold& operator=(const XScreenSaverHold&) = delete;

    Means means() const;

    class State;  // the connection and the worker; defined in the implementation

  private:
    explicit XScreenSaverHold(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace mirl::platform::system
