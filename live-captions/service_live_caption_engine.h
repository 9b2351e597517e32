#pragma once

#include <memory>

#include "live-captions/live_caption_audio_capture.h"
#include "live-captions/live_caption_engine.h"
#include "live-captions/live_caption_provider.h"

namespace mirl {

// The caption engine of one player: runs a session per start, prepares the
// providers, taps the audio, polls a 4-second window every few seconds,
// has it transcribed (and translated) and hands the cue list to its
// delegate, through seeks, stalls and service errors. Every wait rechecks
// the session, poll and seek generations, so a late answer never lands in
// a newer session or across a seek. Main thread only.
class ServiceLiveCaptionEngine final : public LiveCaptionEngine {
  public:
    ServiceLiveCaptionEngine(
        std::shared_ptr<LiveCaptionTranscribing> transcriptionProvider,
        std::shared_ptr<LiveCaptionTranslating> translationProvider,
        std::shared_ptr<LiveCaptionAudioCapture> capture = LiveCaptionAudioCapture::makeDefault());
    ~ServiceLiveCaptionEngine() override;

    void start(std::shared_ptr<platform::media::Asset> asset,
               std::shared_ptr<platform::media::PlayerItem> playerItem,
               PlaybackTime playbackTime) override;
    void resetSession(bool finishProvider) override;
    std::optional<LiveCaptionSeekToken> beginSeek(double from, double to) override;
    void completeSeek(const LiveCaptionSeekToken& token, double to,
                      std::function<void()> done) override;
    void abortSeek(const LiveCaptionSeekToken& token, double resumeAt,
                   std::function<void()> done) override;

    // Read-outs for the tests and the probe.
    bool isRunning() const;
    bool isProviderReady() const;
    double lastSampleEnd() const;
    const std::vector<SubtitleSupport::Cue>& cues() const;

    // The engine with the providers built from the settings.
    static std::unique_ptr<LiveCaptionEngine> makeDefault();

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};

}  // namespace mirl
