#pragma once
// An engine delegate for tests: every call the engine makes, as a line of
// text in order ("start <path>", "loaded", "status <text>", "end", or the
// name of a changed property).
#include <string>
#include <vector>

#include "engine/av_player_engine_delegate.h"

namespace mirl::testing {

class RecordingEngineDelegate final : public AVPlayerEngineDelegate {
  public:
    void engineDidStartFile(const std::string& path) override { events.push_back("start " + path); }
    void engineDidLoadFile() override { events.push_back("loaded"); }
    void engineReadyToPlayAfterLoad() override {}
    void engineHandoffAudioComposeFailed() override {}
    void engineDidSeek() override {}
    void engineSubtitleStatus(const std::string& status) override {
        events.push_back("status " + status);
    }
    void engineDidPlaybackRestart() override {}
    void engineDidShutdown() override {}
    void engineDidEndFile(bool) override { events.push_back("end"); }
    void enginePropertyChanged(const std::string& name) override { events.push_back(name); }

    std::vector<std::string> events;
};

}  // namespace mirl::testing
