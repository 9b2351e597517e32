#pragma once

#include <memory>
#include <string>
#include <vector>

#include "live-captions/live_caption_engine.h"

namespace mirl::testing {

// A caption engine for tests of its users: records every call in order
// ("start", "reset finish", "begin-seek", "complete-seek", "abort-seek"),
// runs a session from start to reset, and lets the test speak for it.
// The calls are shared with the test through `log`, because the player
// owns the engine.
class FakeLiveCaptionEngine final : public LiveCaptionEngine {
  public:
    struct Log {
        std::vector<std::string> calls;
        std::shared_ptr<platform::media::Asset> startedAsset;
        PlaybackTime playbackTime;
        LiveCaptionEngine* engine = nullptr;
    };

    explicit FakeLiveCaptionEngine(std::shared_ptr<Log> log);
    ~FakeLiveCaptionEngine() override;

    void start(std::shared_ptr<platform::media::Asset> asset,
               std::shared_ptr<platform::media::PlayerItem> playerItem,
               PlaybackTime playbackTime) override;
    void resetSession(bool finishProvider) override;
    std::optional<LiveCaptionSeekToken> beginSeek(double from, double to) override;
    void completeSeek(const LiveCaptionSeekToken& token, double to,
                      std::function<void()> done) override;
    void abortSeek(const LiveCaptionSeekToken& token, double resumeAt,
                   std::function<void()> done) override;

    // Installs a factory whose engines all record into `log`.
    static void install(std::shared_ptr<Log> log);
    static void uninstall();

    // Deliver results as the real engine would.
    static void sendCues(const Log& log, const std::vector<SubtitleSupport::Cue>& cues);
    static void sendStatus(const Log& log, const std::optional<std::string>& status);

  private:
    std::shared_ptr<Log> log_;
    bool running_ = false;
    std::int64_t seekGeneration_ = 0;
};

}  // namespace mirl::testing
