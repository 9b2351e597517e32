#pragma once
// An engine delegate for tests: every call the engine makes, as a line of
// text in order ("start <path>", "loaded", "status <text>", "end", or the
// name of a changed property).
#include <functional>
#include <string>
#include <vector>

#include "engine/av_player_engine_delegate.h"

namespace mirl::testing {

class RecordingEngineDelegate final : public AVPlayerEngineDelegate {
  public:
    enum class Detail {
        // Files, statuses and property changes only, so that a test of the
        // track list reads its sequence without the transport in between.
        filesAndProperties,
        // Also "ready-again", "compose-failed", "seek", "restart" and
        // "shutdown".
        everyCall,
    };

    explicit RecordingEngineDelegate(Detail detail = Detail::filesAndProperties)
        : everyCall_(detail == Detail::everyCall) {}

    void engineDidStartFile(const std::string& path) override { events.push_back("start " + path); }
    void engineDidLoadFile() override {
        events.push_back("loaded");
        if (onLoaded) onLoaded();
    }
    void engineDidShowFirstPicture() override { ++firstPictures; }
    void engineReadyToPlayAfterLoad() override { transport("ready-again"); }
    void engineHandoffAudioComposeFailed() override { transport("compose-failed"); }
    void engineDidSeek() override { transport("seek"); }
    void engineSubtitleStatus(const std::string& status) override {
        events.push_back("status " + status);
    }
    void engineDidPlaybackRestart() override { transport("restart"); }
    void engineDidShutdown() override { transport("shutdown"); }
    void engineDidEndFile(bool) override { events.push_back("end"); }
    void enginePropertyChanged(const std::string& name) override { events.push_back(name); }

    std::vector<std::string> events;
    // Called at "loaded", for a test that looks at the engine at that moment.
    std::function<void()> onLoaded;
    // Counted apart from the events, which read the same with or without it.
    int firstPictures = 0;

  private:
    void transport(const char* event) {
        if (everyCall_) events.emplace_back(event);
    }
    bool everyCall_;
};

}  // namespace mirl::testing
