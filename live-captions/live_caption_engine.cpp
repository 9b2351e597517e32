#include "live-captions/live_caption_engine.h"

#include <mutex>

#include "foundation/localization.h"

namespace mirl {

namespace {

std::mutex factoryMutex;
LiveCaptionEngine::Factory installedFactory;

// Stands in while no transcription service is built into the process.
class UnavailableLiveCaptionEngine final : public LiveCaptionEngine {
  public:
    void start(std::shared_ptr<platform::media::Asset>,
               std::shared_ptr<platform::media::PlayerItem>, PlaybackTime) override {
        if (auto d = delegate.lock()) {
            d->liveCaptionEngine(
                *this, std::optional<std::string>(Localization::string(
                           "live_caption.unavailable", "Live captions are not available.")));
        }
    }
    void resetSession(bool) override {}
    std::optional<LiveCaptionSeekToken> beginSeek(double, double) override { return std::nullopt; }
    void completeSeek(const LiveCaptionSeekToken&, double, std::function<void()> done) override {
        // A caller may be waiting on this callback to go on after the seek, so it runs even though
        // nothing was done.
        if (done) done();
    }
    void abortSeek(const LiveCaptionSeekToken&, double, std::function<void()> done) override {
        if (done) done();
    }
};

}  // namespace

std::unique_ptr<LiveCaptionEngine> LiveCaptionEngine::make() {
    Factory factory;
    {
        // The factory is copied under the lock and called after its release, so one that calls
        // setFactory itself does not deadlock.
        std::lock_guard lock(factoryMutex);
        factory = installedFactory;
    }
    if (factory) {
        if (auto engine = factory()) return engine;
    }
    return std::make_unique<UnavailableLiveCaptionEngine>();
}

void LiveCaptionEngine::setFactory(Factory factory) {
    std::lock_guard lock(factoryMutex);
    installedFactory = std::move(factory);
}

}  // namespace mirl
