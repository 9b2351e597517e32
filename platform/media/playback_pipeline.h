#pragma once
// Internal: the threads that play one item for one player — opening and
// demuxing, video decoding, audio decoding and output, presentation. FFmpeg
// types stay in the .cpp file.
#include <functional>
#include <memory>

#include "platform/media/player.h"
#include "platform/media/player_context.h"
#include "platform/media/player_item_state.h"

namespace mirl::platform::media {

class PlaybackPipeline {
  public:
    PlaybackPipeline(std::shared_ptr<PlayerItem::State> item, Player::Context* player);
    // Stops every thread; a pending seek completes unfinished.
    ~PlaybackPipeline();

    void seek(double target, double toleranceBefore, double toleranceAfter,
              std::function<void(bool)> completion);
    // Rate, play/pause or stalling preference changed.
    void settingsChanged();
    double currentTime() const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace mirl::platform::media
