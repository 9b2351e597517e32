/*
 * Turns media-key and remote commands into calls on a NowPlayingTarget, preferring the user's key
 * binding where a command has one. schedule accepts an action only while the controller is enabled
 * and has a target, then posts it to the main queue, where perform carries it out. Enabling reads
 * the skip intervals from the bindings, so a change of bindings disables the controller and
 * enables it again a second later. generation_ links the two halves: disabling raises it, which
 * voids a re-enable still waiting.
 */
#include "app/remote_command_controller.h"

#include <cmath>
#include <cstdlib>
#include <set>

#include "app/shortest_decimal.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"

namespace mirl {

using platform::dispatch::MainQueue;

namespace {

// Kept behind a function so that useMediaKeys can fill it and resetForTesting can empty it.
std::optional<bool>& cachedUseMediaKeys() {
    static std::optional<bool> value;
    return value;
}

// The whole text has to be a number: "10" gives 10, while "10s" leaves strtod short of the end and
// gives nullopt. The empty text is refused first, since strtod would stop at its end and pass that
// test with 0. NaN is refused too.
std::optional<double> parseDouble(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isnan(value)) return std::nullopt;
    return value;
}

// Empty parts are dropped, so "exact++keyframes" gives two parts and "+" gives none.
std::vector<std::string> splitAtPlus(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text) {
        if (c == '+') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

}  // namespace

RemoteCommandController& RemoteCommandController::shared() {
    static RemoteCommandController controller;
    return controller;
}

RemoteCommandController::RemoteCommandController() {
    // The restart is handed to the main queue instead of running inside the notification.
    keyBindingsObserver_ = NotificationObserverToken::observe(
        NotificationCenter::defaultCenter(), notification_names::mirlGlobalKeyBindingsChanged(),
        [](const Notification&) { shared().restartAfterKeyBindingsChange(); },
        [](std::function<void()> block) { MainQueue::post(std::move(block)); });
}

// The setting is read once and then kept, so a later change to it has no effect on a running
// process.
bool RemoteCommandController::useMediaKeys() {
    auto& cached = cachedUseMediaKeys();
    if (!cached) cached = Preference::boolValue(Preference::Key::useMediaKeys);
    return *cached;
}

const Logger::Subsystem& RemoteCommandController::subsystem() {
    static const Logger::Subsystem nowPlaying = Logger::makeSubsystem("now-playing");
    return nowPlaying;
}

void RemoteCommandController::log(const std::string& message, Logger::Level level) {
    Logger::log(message, level, subsystem());
}

void RemoteCommandController::enable() {
    // Does nothing when already enabled, so the intervals are read only on the change from
    // disabled to enabled.
    if (!useMediaKeys() || isEnabled_) return;
    forwardIntervals_ = formPreferredIntervalsValue("FORWARD");
    backwardIntervals_ = formPreferredIntervalsValue("REWIND");
    isEnabled_ = true;
    log("Enabled media keys and remote commands", Logger::Level::debug);
}

void RemoteCommandController::disable() {
    // Raised even when already disabled, because a re-enable may be waiting at that moment and has
    // to be cancelled.
    ++generation_;
    reenablePending_ = false;
    if (!isEnabled_) return;
    isEnabled_ = false;
    log("Disabled media keys and remote commands", Logger::Level::debug);
}

void RemoteCommandController::restartAfterKeyBindingsChange() {
    // A second change during the one-second wait ends here. It is not lost, as the waiting
    // enable() reads the bindings only when it runs.
    if (!isEnabled_) return;
    log("Restarting support for remote commands due to changes to key bindings",
        Logger::Level::debug);
    disable();
    reenablePending_ = true;
    // Taken after disable() has raised the counter. If that made it 5, another disable() during
    // the wait makes it 6, and the delayed block finds the mismatch and gives up.
    const std::uint64_t generation = generation_;
    MainQueue::postAfter(std::chrono::seconds(1), [generation] {
        RemoteCommandController& controller = shared();
        if (controller.generation_ != generation) return;
        controller.reenablePending_ = false;
        controller.enable();
    });
}

// Three kinds of result: {15} when there is no target or the key is unbound, an empty list when
// the key does something other than a plain relative seek, and otherwise the seek's own length.
// "seek -5" gives {5}, "seek 10 relative+exact" gives {10}, and "seek 50 absolute-percent" gives
// an empty list.
std::vector<double> RemoteCommandController::formPreferredIntervalsValue(
    const std::string& keyName) const {
    if (!target_) return {15};
    const std::optional<KeyMapping> binding = target_().binding(keyName);
    if (!binding) return {15};
    if (binding->isMirlCommand()) return {};
    const std::vector<std::string>& words = binding->action();
    if (words.size() < 2 || words[0] != "seek") return {};
    const std::optional<double> seconds = parseDouble(words[1]);
    if (!seconds) {
        log("Unable to parse seek target as a Double in key binding:\n    " + keyName + " " +
                binding->rawAction(),
            Logger::Level::error);
        return {};
    }
    if (words.size() > 2) {
        static const std::set<std::string> flags{"exact", "keyframes", "relative"};
        for (const std::string& flag : splitAtPlus(words[2])) {
            if (flags.count(flag) == 0) {
                log("Seek flag was not one of 'exact', 'keyframes', 'relative', not setting "
                    "seek interval:\n    " +
                        keyName + " " + binding->rawAction(),
                    Logger::Level::debug);
                return {};
            }
        }
    }
    // The sign is dropped because a REWIND binding usually seeks by a negative amount, while the
    // interval is a length.
    const double interval = std::abs(*seconds);
    log("Seek interval for the " + keyName + " key is " + shortestDecimal(interval) + " s",
        Logger::Level::debug);
    return {interval};
}

bool RemoteCommandController::schedule(RemoteCommandAction action) {
    MainQueue::assertMainThread("RemoteCommandController::schedule");
    if (!isEnabled_ || !target_) return false;
    // The action is copied into the block, and the controller is looked up again when the block
    // runs.
    MainQueue::post([action] { shared().perform(action); });
    return true;
}

// Returns false only when the key is unbound, which tells perform to use its built-in action.
bool RemoteCommandController::performConfiguredBinding(const std::string& keyName,
                                                       NowPlayingTarget& player) {
    const std::optional<KeyMapping> binding = player.binding(keyName);
    if (!binding) return false;
    player.runBinding(*binding);
    return true;
}

void RemoteCommandController::perform(RemoteCommandAction action) {
    // Checked again because the target may have been taken away between schedule and this later
    // turn of the queue.
    if (!target_) return;
    NowPlayingTarget& player = target_();
    using Kind = RemoteCommandAction::Kind;
    switch (action.kind) {
        case Kind::skipForward:
            // A bound key decides by itself how far to seek; the action's value counts only
            // without a binding.
            if (!performConfiguredBinding("FORWARD", player)) player.seekRelative(action.value);
            break;
        case Kind::skipBackward:
            // Negated to seek back: a value of 15 becomes seekRelative(-15).
            if (!performConfiguredBinding("REWIND", player)) player.seekRelative(-action.value);
            break;
        case Kind::changePlaybackRate:
            player.setSpeed(action.value);
            break;
        case Kind::changePlaybackPosition:
            player.seekAbsolute(action.value);
            break;
        case Kind::play:
            if (!performConfiguredBinding("PLAYONLY", player)) player.resume();
            break;
        case Kind::pause:
            if (!performConfiguredBinding("PAUSEONLY", player)) player.pause();
            break;
        case Kind::togglePlayPause:
            if (!performConfiguredBinding("PLAYPAUSE", player)) player.togglePause();
            break;
        case Kind::stop:
            if (!performConfiguredBinding("STOP", player)) player.stop();
            break;
        case Kind::changeRepeatMode:
            player.nextLoopMode();
            break;
        case Kind::setFileLoop:
            // The flag travels in the numeric value: 0 turns the loop off and any other number
            // turns it on.
            player.setLoopsFile(action.value != 0);
            break;
    }
}

void RemoteCommandController::resetForTesting() {
    cachedUseMediaKeys().reset();
    RemoteCommandController& controller = shared();
    controller.target_ = nullptr;
    controller.isEnabled_ = false;
    controller.reenablePending_ = false;
    // Voids a delayed re-enable left by an earlier test, which would otherwise fire in the middle
    // of the next one.
    ++controller.generation_;
    controller.forwardIntervals_.clear();
    controller.backwardIntervals_.clear();
}

}  // namespace mirl
