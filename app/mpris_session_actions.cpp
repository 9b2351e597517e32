/*
 * Supplies the callbacks through which the bus service acts on the application. Quitting and mirl
 * links go to the session; everything else looks up the last active player anew at each call, so
 * the callbacks follow a change of window. The session is held by reference and must outlive them.
 */
#include "app/mpris_session_actions.h"

#include "app/app_session.h"
#include "player/player_core.h"

namespace mirl {

namespace {

bool isOwnScheme(const std::string& uri) {
    constexpr std::string_view scheme = "mirl:";
    if (uri.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

MprisService::Actions mprisSessionActions(AppSession& session) {
    return {.raise = [] { PlayerCore::lastActive().mainWindow().makeKeyAndOrderFront(); },
            .quit = [&session] { session.quit(0); },
            // A mirl:// link names what to open in its query: the session reads
            // it as it reads one the desktop hands over.
            .openUri =
                [&session](const std::string& uri) {
                    if (isOwnScheme(uri)) return session.handleURLEvent(uri);
                    PlayerCore::openURLs({MediaURL{uri}});
                },
            .volume = [] { return PlayerCore::lastActive().info().volume; },
            .setVolume = [](double percent) { PlayerCore::lastActive().setVolume(percent, true); },
            .playerEvents = []() -> EventController* { return &PlayerCore::lastActive().events(); },
            .position = []() -> std::optional<double> {
                // One player is kept for both the check and the answer. Idle, or without a file,
                // it has no position to report.
                PlayerCore& player = PlayerCore::lastActive();
                const PlayerState state = player.info().state();
                if ((state != PlayerState::playing && state != PlayerState::paused) ||
                    !player.info().currentURL()) {
                    return std::nullopt;
                }
                return player.playback().engine().currentTime();
            }};
}

}  // namespace mirl
