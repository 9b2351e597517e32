/*
 * Declares the adapter that passes media-control requests to a player core; it has no fields, so
 * nothing carries over from one player to the next.
 */
#pragma once

#include "app/now_playing_target.h"

namespace mirl {

// The last active player core, as the media controls reach it.
class PlayerCoreNowPlayingTarget final : public NowPlayingTarget {
  public:
    // More than a read: the player's position is synced first if needed.
    Snapshot snapshot() override;
    std::optional<QImage> seekBarThumbnail(double second) override;
    void resume() override;
    void pause() override;
    void togglePause() override;
    void stop() override;
    void seekRelative(double seconds) override;
    void seekAbsolute(double seconds) override;
    void setSpeed(double rate) override;
    void nextLoopMode() override;
    void setLoopsFile(bool loops) override;
    std::optional<KeyMapping> binding(const std::string& keyName) const override;
    void runBinding(const KeyMapping& binding) override;
};

}  // namespace mirl
