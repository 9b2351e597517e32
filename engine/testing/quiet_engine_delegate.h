#pragma once
// An engine delegate for tests that answers every call with nothing: a test
// overrides only the calls it watches.
#include <string>

#include "engine/av_player_engine_delegate.h"

namespace mirl::testing {

class QuietEngineDelegate : public AVPlayerEngineDelegate {
  public:
    void engineDidStartFile(const std::string&) override {}
    void engineDidLoadFile() override {}
    void engineDidShowFirstPicture() override {}
    void engineReadyToPlayAfterLoad() override {}
    void engineHandoffAudioComposeFailed() override {}
    void engineDidSeek() override {}
    void engineSubtitleStatus(const std::string&) override {}
    void engineDidPlaybackRestart() override {}
    void engineDidShutdown() override {}
    void engineDidEndFile(bool) override {}
    void enginePropertyChanged(const std::string&) override {}
};

}  // namespace mirl::testing
