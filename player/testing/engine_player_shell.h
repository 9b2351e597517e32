#pragma once
// A recording shell whose players run their real controller and engine.

#include <memory>

#include "engine/av_player_engine.h"
#include "player/controller_playback.h"
#include "player/testing/recording_player_shell.h"

namespace mirl::testing {

class EnginePlayerShell : public RecordingPlayerShell {
  public:
    explicit EnginePlayerShell(platform::media::PlayerAudio audio) : audio_(audio) {}
    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        return std::make_unique<ControllerPlayback>(player, AVPlayerEngine::create(audio_));
    }

  private:
    platform::media::PlayerAudio audio_;
};

}  // namespace mirl::testing
