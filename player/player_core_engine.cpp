/*
 * Starts and ends the drawing of video in the player's window, and ends fast-forwarding.
 */
#include "foundation/memory_usage.h"
#include "player/player_core.h"

namespace mirl {

void PlayerCore::initVideo() {
    // A turn later: the window finishes loading before the engine draws.
    postToSelf([](PlayerCore& player) {
        player.playback_->playbackInitRendering();
        if (PlaybackVideoView* view = player.mainWindow_->videoView()) view->startDisplayLink();
        player.log("Initialized rendering", Level::debug);
        MemoryUsage::shared().logUsage("after rendering initialized", false);
    });
}

void PlayerCore::uninitVideo() {
    if (!mainWindow_->loaded()) return;
    if (PlaybackVideoView* view = mainWindow_->videoView()) view->uninit();
}

void PlayerCore::endFastforwarding() {
    // Without this check, a call outside fast-forwarding would set a chosen speed, say 1.5, back
    // to 1.
    if (!mainWindow_->isFastforwarding()) return;
    setSpeed(1);
    mainWindow_->setFastforwarding(false);
}

}  // namespace mirl
