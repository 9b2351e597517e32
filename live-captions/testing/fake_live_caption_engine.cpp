/*
 * Stands in for a caption engine by writing the calls it accepts into a Log held jointly with the
 * test. The constructor points the log at the engine and the destructor clears that pointer, so
 * the static senders can reach the delegate only while an engine exists. Seeks are granted only
 * between start and resetSession; completing or aborting one just records the call and runs the
 * callback before returning.
 */
#include "live-captions/testing/fake_live_caption_engine.h"

#include <cmath>

namespace mirl::testing {

FakeLiveCaptionEngine::FakeLiveCaptionEngine(std::shared_ptr<Log> log) : log_(std::move(log)) {
    log_->engine = this;
}

FakeLiveCaptionEngine::~FakeLiveCaptionEngine() {
    // A newer engine sharing this log may already have taken the pointer, which must then stay in
    // place.
    if (log_->engine == this) log_->engine = nullptr;
}

void FakeLiveCaptionEngine::start(std::shared_ptr<platform::media::Asset> asset,
                                  std::shared_ptr<platform::media::PlayerItem>,
                                  PlaybackTime playbackTime) {
    log_->calls.push_back("start");
    log_->startedAsset = std::move(asset);
    log_->playbackTime = std::move(playbackTime);
    running_ = true;
}

void FakeLiveCaptionEngine::resetSession(bool finishProvider) {
    log_->calls.push_back(finishProvider ? "reset finish" : "reset cancel");
    running_ = false;
}

std::optional<LiveCaptionSeekToken> FakeLiveCaptionEngine::beginSeek(double from, double to) {
    // A refused seek leaves no trace in `calls`: from 5 to 5, or to NaN, yields no token and no
    // entry.
    if (!running_ || !std::isfinite(from) || !std::isfinite(to) || from == to) {
        return std::nullopt;
    }
    log_->calls.push_back("begin-seek");
    // The counter carries on across resetSession, so one engine's tokens differ between sessions.
    return LiveCaptionSeekToken{1, ++seekGeneration_, 0};
}

void FakeLiveCaptionEngine::completeSeek(const LiveCaptionSeekToken&, double,
                                         std::function<void()> done) {
    log_->calls.push_back("complete-seek");
    if (done) done();
}

void FakeLiveCaptionEngine::abortSeek(const LiveCaptionSeekToken&, double,
                                      std::function<void()> done) {
    log_->calls.push_back("abort-seek");
    if (done) done();
}

void FakeLiveCaptionEngine::install(std::shared_ptr<Log> log) {
    LiveCaptionEngine::setFactory([log] { return std::make_unique<FakeLiveCaptionEngine>(log); });
}

void FakeLiveCaptionEngine::uninstall() { LiveCaptionEngine::setFactory(nullptr); }

void FakeLiveCaptionEngine::sendCues(const Log& log,
                                     const std::vector<SubtitleSupport::Cue>& cues) {
    if (!log.engine) return;
    if (auto d = log.engine->delegate.lock()) d->liveCaptionEngine(*log.engine, cues);
}

void FakeLiveCaptionEngine::sendStatus(const Log& log, const std::optional<std::string>& status) {
    if (!log.engine) return;
    if (auto d = log.engine->delegate.lock()) d->liveCaptionEngine(*log.engine, status);
}

}  // namespace mirl::testing
