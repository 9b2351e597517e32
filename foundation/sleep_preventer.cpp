/*
 * Turns the players' states and two settings into at most one held request to stay awake. An
 * update picks the wanted mode, and the private methods compare it with the mode recorded in a
 * shared state before they call the backend. That record changes only after the backend call
 * returns, so a refused request leaves nothing marked as held. Callers have to run an update
 * whenever players or settings change, since nothing here watches them.
 */
#include "foundation/sleep_preventer.h"

#include <exception>
#include <optional>
#include <string>

#include "foundation/logger.h"
#include "foundation/settings_access.h"
#include "platform/system/sleep_inhibitor.h"

namespace mirl {

namespace {

using platform::system::SleepInhibitor;

class DesktopBackend : public SleepPreventer::Backend {
  public:
    void inhibit(bool allowScreenSaver, std::string_view reason) override {
        // Allowing the screen saver means holding off system sleep only; otherwise the display is
        // kept on as well.
        inhibitor_.inhibit(allowScreenSaver ? SleepInhibitor::Kind::systemOnly
                                            : SleepInhibitor::Kind::displayAndSystem,
                           reason);
        std::string through;
        for (const std::string& means : inhibitor_.heldThrough()) {
            // Joins the names with commas: "a" and "b" give "a, b".
            through += (through.empty() ? "" : ", ") + means;
        }
        Logger::log("Kept awake through " + through, Logger::Level::debug);
    }
    void release() override { inhibitor_.release(); }

  private:
    SleepInhibitor inhibitor_{"MirlPlay"};
};

struct State {
    SleepPreventer::PlayersProvider players;
    std::unique_ptr<SleepPreventer::Backend> backend;
    // Whether the held activity allows the screen saver; none when none held.
    std::optional<bool> held;
};

State& state() {
    // Allocated once and never deleted, so it stays usable for code that runs during program exit.
    static State& instance = *new State();
    return instance;
}

SleepPreventer::Backend& backend() {
    // Created on first use, so a backend set by a test beforehand keeps the desktop one from being
    // built.
    if (!state().backend) state().backend = std::make_unique<DesktopBackend>();
    return *state().backend;
}

}  // namespace

void SleepPreventer::setPlayersProvider(PlayersProvider provider) {
    state().players = std::move(provider);
}

void SleepPreventer::setBackendForTesting(std::unique_ptr<Backend> backend) {
    // The record belongs to the backend being replaced; kept, it would make the next request for
    // the same mode return early without reaching the new one. A null backend brings the desktop
    // one back on next use.
    state().held.reset();
    state().backend = std::move(backend);
}

bool SleepPreventer::isPreventing() { return state().held.has_value(); }

void SleepPreventer::updateSleepPrevention() {
    // With the setting off, an activity that is already held is released too, not just left
    // unrenewed.
    if (!settings_access::boolSetting("preventScreenSaver", true)) {
        allowSleep();
        return;
    }
    // Without a provider the list is empty, which ends in allowing sleep.
    std::vector<PlayerState> players =
        state().players ? state().players() : std::vector<PlayerState>{};
    for (const PlayerState& player : players) {
        if (!player.isPlaying) continue;
        // The first playing player decides the mode, and later ones are not looked at. With the
        // setting on, a paused video followed by playing audio gives true.
        bool allow =
            settings_access::boolSetting("allowScreenSaverForAudio", false) && player.isAudio;
        preventSleep(allow);
        return;
    }
    allowSleep();
}

void SleepPreventer::preventSleep(bool allowScreenSaver) {
    if (state().held) {
        // Repeated updates in the same mode stop here, so the backend is not asked again.
        if (*state().held == allowScreenSaver) return;
        // A change of mode releases the old request first, so the backend holds one at a time.
        allowSleep();
    }
    try {
        backend().inhibit(allowScreenSaver, "Mirl playback is in progress");
    } catch (const std::exception& error) {
        // Playback goes on; the system may sleep as it likes.
        Logger::log(std::string("Cannot keep the system awake: ") + error.what(),
                    Logger::Level::warning);
        // Nothing is recorded as held, so the next update that wants prevention tries again.
        return;
    }
    state().held = allowScreenSaver;
    Logger::log(allowScreenSaver ? "Preventing system from sleeping"
                                 : "Preventing screen saver from starting",
                Logger::Level::verbose);
}

void SleepPreventer::allowSleep() {
    if (!state().held) return;
    // Copied before the reset below, because the log message depends on the mode that was held.
    bool allowed = *state().held;
    backend().release();
    state().held.reset();
    Logger::log(allowed ? "Allowing system to sleep when inactive"
                        : "Allowing screen saver to start when inactive",
                Logger::Level::verbose);
}

}  // namespace mirl
