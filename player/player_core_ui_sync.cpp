// Keeping the window's time, play button, volume and network indicators in
// line with playback, and deciding which on-screen messages are shown.

#include <chrono>
#include <map>

#include "foundation/double_extensions.h"
#include "platform/dispatch/main_queue.h"
#include "player/duration_display_precision.h"
#include "player/player_core.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
using platform::dispatch::Timer;

// Entries of the cache node count only when they are 64-bit integers.
std::int64_t int64Entry(const std::map<std::string, std::any>& node, const std::string& key) {
    const auto found = node.find(key);
    if (found == node.end()) return 0;
    // The pointer form of any_cast returns null for another type instead of throwing. An entry
    // stored as a plain int 12 therefore reads as 0, the same as a missing one.
    const auto* value = std::any_cast<std::int64_t>(&found->second);
    return value ? *value : 0;
}

// A stored time is updated in place so observers keep their value object.
void storeTime(std::optional<VideoTime>& stored, double seconds) {
    if (stored) {
        stored->second = seconds;
    } else {
        stored = VideoTime(seconds);
    }
}

}  // namespace

// Gives 25 updates a second from precision 2 upwards and 10 a second below it, since finer digits
// need more frequent redraws.
double PlayerCore::syncUITimerInterval() const {
    return DurationDisplayPrecision::value() >= 2 ? 0.04 : 0.1;
}

// Compares the timer that should run now with the one that does, then starts, restarts, stops or
// leaves it. It observes nothing itself, so it must be called again after a change of state,
// network flag, visible controls or precision.
void PlayerCore::refreshSyncUITimer() {
    const PlayerState state = info_.state();
    bool needed = false;
    if (isActive(state) && state != PlayerState::paused) {
        // Network media needs the timer even with the controls hidden, because its ticks also read
        // the cache figures. Local media needs it just while the window asks for it.
        needed = info_.isNetworkResource || mainWindow_->isUITimerNeeded();
    }
    const double interval = syncUITimerInterval();
    const bool wasValid = syncUITimer && syncUITimer->isActive();
    // A running timer at the right interval is left alone, so repeated calls do not keep pushing
    // back its next tick. Comparing doubles for equality works here because both come from the
    // same two constants.
    if (wasValid && needed && syncUITimerInterval_ == interval) return;
    if (wasValid) {
        syncUITimer->cancel();
        // Leaves no timer behind when none is needed, which is what syncPositionIfNeeded() looks
        // at.
        syncUITimer.reset();
    }
    // The text is built only if verbose lines are written. A call that finds no timer and needs
    // none logs nothing.
    if (Logger::isEmitting(Level::verbose) && (wasValid || needed)) {
        std::string action = wasValid ? (needed ? "restarting" : "didStop") : "starting";
        if (needed) action += ", timeInterval " + doubleDescription(interval);
        log("SyncUITimer " + action + ". Player={state:" + std::string(name(state)) +
                " network:" + (info_.isNetworkResource ? "true" : "false") + "}",
            Level::verbose);
    }
    // Without a running timer the shown time may be stale, so it is brought up to date now and not
    // one interval later. This also happens when no timer is needed, for instance while paused. A
    // restart or a stop skips it.
    if (!wasValid) syncUI(SyncUIOption::time);
    if (needed) {
        // The timer belongs to this player and never fires after it is gone.
        syncUITimer = Timer::repeating(
            std::chrono::duration_cast<Timer::Duration>(std::chrono::duration<double>(interval)),
            [this] { syncUITime(); });
        syncUITimerInterval_ = interval;
    }
}

void PlayerCore::syncUITime() {
    MainQueue::assertMainThread("PlayerCore::syncUITime");
    syncUI(SyncUIOption::time);
}

// Reads from playback happen here at once, while the window is updated in a posted block on a
// later turn. A call without a loaded window or an active player is dropped, not kept for later,
// and then does not refresh the stored position either.
void PlayerCore::syncUI(SyncUIOption option) {
    if (!mainWindow_->loaded() || !isActive(info_.state())) return;
    switch (option) {
        case SyncUIOption::time: {
            // Copied into the posted block, so the window is told about the same kind of media
            // that was read here, even if another file is opened in between.
            const bool isNetwork = info_.isNetworkResource;
            syncPosition();
            if (isNetwork) {
                info_.pausedForCache = playback_->getFlag("paused-for-cache");
                const std::any node = playback_->getNode("demuxer-cache-state");
                // A node that is missing or of another type gives null. The empty map below then
                // turns both cache figures into 0, so old values do not linger.
                const auto* cache = std::any_cast<std::map<std::string, std::any>>(&node);
                const std::map<std::string, std::any> empty;
                info_.cacheUsed = int64Entry(cache ? *cache : empty, "fw-bytes");
                info_.cacheSpeed = int64Entry(cache ? *cache : empty, "raw-input-rate");
                info_.cacheTime = playback_->getInt("demuxer-cache-time");
                info_.bufferingState = playback_->getInt("cache-buffering-state");
            }
            postToSelf([isNetwork](PlayerCore& player) {
                PlayerWindow& window = *player.mainWindow_;
                window.updatePlayTime(isNetwork, true);
                window.refreshLiquidControlsFromPlayback("core-sync-time");
                if (window.isFullScreen() && window.displayTimeAndBatteryInFullScreen() &&
                    window.isAdditionalInfoVisible()) {
                    window.updateAdditionalInfo();
                }
                if (isNetwork) window.updateNetworkState();
            });
            return;
        }
        case SyncUIOption::playButton:
            postToSelf([](PlayerCore& player) {
                // The state is read when the block runs, so a change made after posting is already
                // included.
                player.mainWindow_->updatePlayButtonState(player.info_.state() !=
                                                          PlayerState::playing);
            });
            return;
        case SyncUIOption::volume:
            postToSelf([](PlayerCore& player) { player.mainWindow_->updateVolume(); });
            return;
    }
}

// Translates the controller's own option type, so its requests pass through the same checks as the
// player's.
void PlayerCore::syncUI(PlaybackSyncUIOption option) {
    switch (option) {
        case PlaybackSyncUIOption::time:
            return syncUI(SyncUIOption::time);
        case PlaybackSyncUIOption::volume:
            return syncUI(SyncUIOption::volume);
    }
}

void PlayerCore::syncPosition() {
    const double duration = playback_->getDouble("duration");
    // A duration of zero or less is ignored and the last known one is kept.
    if (duration > 0) storeTime(info_.videoDuration, duration);
    // At the end of the file the last reported time can fall short of the duration. With a
    // duration of 30 and a time of 29.2, the position becomes 30. If no duration is known, the
    // reported time is used.
    const double position = playback_->getFlag("eof-reached") && info_.videoDuration
                                ? info_.videoDuration->second
                                : playback_->getDouble("time-pos");
    storeTime(info_.videoPosition, position);
    const double remaining = playback_->getDouble(
        Preference::boolValue(Preference::Key::scaleRemainingTime) ? "playtime-remaining/full"
                                                                   : "time-remaining/full");
    storeTime(info_.videoRemaining, remaining);
    // Runs last, so it works on the duration and position just stored.
    info_.constrainVideoPosition();
}

// For callers that need a fresh position now. While the timer runs, the stored value is at most
// about one interval old, so the engine is not asked again.
void PlayerCore::syncPositionIfNeeded() {
    if (syncUITimer && syncUITimer->isActive()) return;
    if (isActive(info_.state())) syncPosition();
}

void PlayerCore::sendOSD(const OSDMessage& message, bool autoHide,
                         std::optional<float> forcedTimeout, const std::any& accessoryView,
                         const std::any& context, bool external) {
    if (!mainWindow_->loaded() || !isActive(info_.state())) return;
    // The general switch spares messages that are always enabled. The message's own setting,
    // checked next, spares nothing, not even a file start or an external message.
    if (!Preference::boolValue(Preference::Key::enableOSD) && !message.alwaysEnabled()) return;
    if (message.isDisabled()) return;
    // While a file loads, a file start and external messages get through; the rest are dropped,
    // not queued.
    if (info_.disableOSDForFileLoading && !external &&
        message.kind != OSDMessage::Kind::fileStart) {
        return;
    }
    mainWindow_->displayOSD(message, autoHide, forcedTimeout, accessoryView, context);
}

// Turns a controller message into the window's kind and sends it through the same checks. The text
// matters for fileStart and custom and the number for volume; the other kinds carry nothing along.
void PlayerCore::sendOSD(const PlaybackOSDMessage& message) {
    using Kind = PlaybackOSDMessage::Kind;
    switch (message.kind) {
        case Kind::fileStart:
            return sendOSD(OSDMessage::fileStart(message.text));
        case Kind::custom:
            return sendOSD(OSDMessage::custom(message.text));
        case Kind::volume:
            return sendOSD(OSDMessage::volume(message.volume));
        case Kind::mute:
            return sendOSD(OSDMessage::plain(OSDMessage::Kind::mute));
        case Kind::unMute:
            return sendOSD(OSDMessage::plain(OSDMessage::Kind::unMute));
        case Kind::fileLoop:
            return sendOSD(OSDMessage::plain(OSDMessage::Kind::fileLoop));
        case Kind::noLoop:
            return sendOSD(OSDMessage::plain(OSDMessage::Kind::noLoop));
    }
}

}  // namespace mirl
