#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/now_playing_target.h"
#include "foundation/logger.h"

namespace mirl {

class NotificationObserverToken;

// One command of the system's media controls, with its seconds or rate.
struct RemoteCommandAction {
    enum class Kind {
        skipForward,
        skipBackward,
        changePlaybackRate,
        changePlaybackPosition,
        play,
        pause,
        togglePlayPause,
        stop,
        changeRepeatMode,
        // A mode asked for by name: 1 loops the file, 0 does not.
        setFileLoop,
    };
    Kind kind;
    double value = 0;
    bool operator==(const RemoteCommandAction&) const = default;
};

// Turns the media controls' commands into actions on the last active
// player. The user's bindings of the media-key names win over the built-in
// behaviour, and the skip interval offered comes from the FORWARD and
// REWIND bindings when they are plain seeks. Main thread only.
class RemoteCommandController {
  public:
    using TargetProvider = std::function<NowPlayingTarget&()>;

    static RemoteCommandController& shared();

    // The player commands act on; without one, commands are refused.
    void setTargetProvider(TargetProvider provider) { target_ = std::move(provider); }

    // Starts taking commands, unless "useMediaKeys" was off at the first
    // call of this process or they are taken already.
    void enable();
    // Stops taking commands and cancels a pending restart.
    void disable();
    // Key bindings changed: commands stop now and come back a second later
    // with the intervals of the bindings then installed.
    void restartAfterKeyBindingsChange();
    bool isEnabled() const { return isEnabled_; }
    bool isWaitingToReenable() const { return reenablePending_; }

    // The skip intervals offered for a key name's skip command.
    std::vector<double> formPreferredIntervalsValue(const std::string& keyName) const;
    const std::vector<double>& skipForwardIntervals() const { return forwardIntervals_; }
    const std::vector<double>& skipBackwardIntervals() const { return backwardIntervals_; }

    // A command arrives: false when commands are not being taken; else the
    // action runs on a later main-queue turn.
    bool schedule(RemoteCommandAction action);
    void perform(RemoteCommandAction action);

    // The preference read once per process, as the Now Playing publisher
    // reads it too.
    static bool useMediaKeys();

    static void log(const std::string& message, Logger::Level level);
    static const Logger::Subsystem& subsystem();

    // Forgets the cached preference and every state; for tests.
    static void resetForTesting();

  private:
    RemoteCommandController();
    bool performConfiguredBinding(const std::string& keyName, NowPlayingTarget& player);

    TargetProvider target_;
    bool isEnabled_ = false;
    bool reenablePending_ = false;
    // Moves on with every disable, so a pending re-enable can tell it was
    // cancelled.
    std::uint64_t generation_ = 0;
    std::vector<double> forwardIntervals_, backwardIntervals_;
    std::unique_ptr<NotificationObserverToken> keyBindingsObserver_;
};

}  // namespace mirl
