/*
 * Creates the controller from the player and the engine, whose shared pointer is handed over.
 */
#include "player/controller_playback.h"

namespace mirl {

ControllerPlayback::ControllerPlayback(PlaybackPlayerCore& player,
                                       std::shared_ptr<PlaybackEngine> engine)
    : controller_(PlaybackController::create(player, std::move(engine))) {}

}  // namespace mirl
