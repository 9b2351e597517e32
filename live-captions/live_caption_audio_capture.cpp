/*
 * Connects the caption engine to the process-wide audio tap and, when the tap has no audio to
 * give, to a read of the media itself. Clip extraction tries the tap first and otherwise hands the
 * slower read to a background task. The remaining calls go straight to the tap's static functions.
 */
#include "live-captions/live_caption_audio_capture.h"

#include "live-captions/live_caption_audio_tap.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_speech_pipeline.h"
#include "live-captions/live_caption_text.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace {

// Has no state of its own: instances share the one tap, so uninstalling through one uninstalls it
// for the others.
class PlayingAudioCapture final : public LiveCaptionAudioCapture {
  public:
    void install(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                 const std::shared_ptr<platform::media::Asset>& asset,
                 std::function<void(bool)> done) override {
        LiveCaptionAudioTap::install(playerItem, asset, std::move(done));
    }
    void uninstall() override { LiveCaptionAudioTap::uninstall(); }
    bool isInstalled() override { return LiveCaptionAudioTap::isInstalled(); }
    double bufferedSeconds() override { return LiveCaptionAudioTap::bufferedSeconds(); }
    std::uint64_t processCallCount() override { return LiveCaptionAudioTap::processCallCount(); }
    std::optional<LiveCaptionPCMBuffer::Levels> recentAudioLevels(double duration) override {
        return LiveCaptionAudioTap::recentAudioLevels(duration);
    }
    void logAudioLevels(double duration) override { LiveCaptionAudioTap::logAudioLevels(duration); }

    // The tap gives its newest `duration` seconds, so `start` counts only when the asset is read.
    void extractAudioClip(const std::shared_ptr<platform::media::PlayerItem>&,
                          const std::shared_ptr<platform::media::Asset>& asset, double start,
                          double duration, std::function<void(File)> done) override {
        if (LiveCaptionAudioTap::isInstalled()) {
            // An installed tap can still give no file, for example just after installation, when
            // too little is buffered. The asset is read then.
            if (auto file = LiveCaptionAudioTap::extractWAV(duration, 16000)) {
                LiveCaptionDebug::log("audio extract: using player audio tap",
                                      Logger::Level::verbose);
                // Posted rather than called, so `done` runs after this call has returned, as on
                // the background path.
                platform::dispatch::MainQueue::post(
                    [done = std::move(done), file = std::move(file)] { done(file); });
                return;
            }
            LiveCaptionDebug::log(
                "audio extract: player audio tap has no PCM; falling back to video asset audio "
                "track buffered=" +
                    live_caption_text::fixed(LiveCaptionAudioTap::bufferedSeconds()) + "s",
                Logger::Level::warning);
        }
        // Decoding and network reads never hold up the main thread.
        platform::dispatch::BackgroundTasks::run(
            [asset, start, duration] {
                return LiveCaptionSpeechPipeline::extractFromAsset(asset, start, duration);
            },
            [done = std::move(done)](platform::dispatch::Outcome<File> outcome) {
                // A task that threw and one that found no audio look alike to the caller: both
                // give an empty File.
                done(outcome.succeeded() ? outcome.value() : std::nullopt);
            });
    }
};

}  // namespace

std::shared_ptr<LiveCaptionAudioCapture> LiveCaptionAudioCapture::makeDefault() {
    return std::make_shared<PlayingAudioCapture>();
}

}  // namespace mirl
