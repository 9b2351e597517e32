#pragma once

#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live-captions/live_caption_audio_capture.h"
#include "live-captions/live_caption_provider.h"

namespace mirl::testing {

// A transcription provider whose answers the test gives: every call is
// recorded; transcriptions wait in `pending` until answered (or are
// answered at once from `script` when it holds entries).
class FakeTranscriber final : public LiveCaptionTranscribing {
  public:
    struct Pending {
        LiveCaptionAudioRequest request;
        LiveCaptionCompletion<LiveCaptionTranscription> done;
    };
    using Answer = std::function<platform::dispatch::Outcome<LiveCaptionTranscription>(
        const LiveCaptionAudioRequest&)>;

    LiveCaptionProviderCapabilities capabilitiesValue{
        {LiveCaptionAudioFormat::wav, LiveCaptionAudioFormat::pcmS16LE},
        4 * 1024 * 1024,
        true,
        true,
        true};
    std::exception_ptr prepareError;
    // Answers every transcription at once when set.
    Answer answer;
    std::vector<std::string> calls;
    std::vector<LiveCaptionProviderSession> preparedSessions;
    std::vector<LiveCaptionAudioRequest> requests;
    std::deque<Pending> pending;

    void capabilities(LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) override;
    void prepare(const LiveCaptionProviderSession& session,
                 LiveCaptionCompletion<std::monostate> done) override;
    void transcribe(const LiveCaptionAudioRequest& request,
                    LiveCaptionCompletion<LiveCaptionTranscription> done) override;
    void cancel(const std::string& sessionID, LiveCaptionDone done) override;
    void finish(const std::string& sessionID, LiveCaptionDone done) override;

    // Answers the oldest pending transcription.
    void reply(platform::dispatch::Outcome<LiveCaptionTranscription> outcome);
    static platform::dispatch::Outcome<LiveCaptionTranscription> text(const std::string& text,
                                                                      bool isFinal = true);
    static platform::dispatch::Outcome<LiveCaptionTranscription> failure(std::exception_ptr error);
};

class FakeTranslator final : public LiveCaptionTranslating {
  public:
    LiveCaptionTranslationCapabilities capabilitiesValue;
    std::exception_ptr prepareError;
    std::function<platform::dispatch::Outcome<std::string>(const LiveCaptionTranslationRequest&)>
        answer;
    std::vector<std::string> calls;

    void capabilities(LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) override;
    void prepare(const LiveCaptionProviderSession& session,
                 LiveCaptionCompletion<std::monostate> done) override;
    void translate(const LiveCaptionTranslationRequest& request,
                   LiveCaptionCompletion<std::string> done) override;
    void cancel(const std::string& sessionID, LiveCaptionDone done) override;
    void finish(const std::string& sessionID, LiveCaptionDone done) override;
};

// Audio for the engine without a player: windows are small WAV files in a
// folder of the test's own, and the tap's read-outs are what the test sets.
class FakeAudioCapture final : public LiveCaptionAudioCapture {
  public:
    explicit FakeAudioCapture(std::filesystem::path folder);

    bool installResult = true;
    bool installed = false;
    // The tap's state whatever the engine installs or removes.
    std::optional<bool> pinnedInstalled;
    double buffered = 4;
    std::uint64_t processCalls = 1000;
    std::optional<LiveCaptionPCMBuffer::Levels> levels =
        LiveCaptionPCMBuffer::Levels{0.5f, 0.2f, 4};
    // Bytes of each window's file; none: no audio could be read.
    std::optional<std::size_t> windowBytes = 128044;
    std::vector<double> extractedStarts;
    std::vector<std::filesystem::path> files;
    int installs = 0;
    int uninstalls = 0;

    void install(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                 const std::shared_ptr<platform::media::Asset>& asset,
                 std::function<void(bool)> done) override;
    void uninstall() override;
    bool isInstalled() override { return pinnedInstalled.value_or(installed); }
    double bufferedSeconds() override { return buffered; }
    std::uint64_t processCallCount() override { return processCalls; }
    std::optional<LiveCaptionPCMBuffer::Levels> recentAudioLevels(double) override {
        return levels;
    }
    void logAudioLevels(double) override {}
    void extractAudioClip(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                          const std::shared_ptr<platform::media::Asset>& asset, double start,
                          double duration, std::function<void(File)> done) override;

    // Files handed out and not deleted by the engine.
    std::size_t leftoverFiles() const;

  private:
    std::filesystem::path folder_;
};

}  // namespace mirl::testing
