// The A-B loop: the stretch between two points of the media repeats, the
// player's boundary observer at B sending playback back to A.
#include <algorithm>
#include <cmath>

#include "engine/av_player_engine.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace media = platform::media;
using platform::dispatch::MainQueue;

namespace {
// The state numbers the controller reports.
constexpr std::int64_t kNoLoop = 0;
constexpr std::int64_t kWaitingForB = 1;
constexpr std::int64_t kLooping = 2;
constexpr double kLatestBoundarySeconds = 1e12;
}  // namespace

void AVPlayerEngine::toggleABLoop() {
    switch (abLoopState_) {
        case kNoLoop:
            abLoopA_ = currentTime();
            abLoopB_ = 0;
            abLoopState_ = kWaitingForB;
            break;
        case kWaitingForB:
            // B always lies after A, even when the user went back before A.
            abLoopB_ = std::max(currentTime(), abLoopA_ + 0.001);
            abLoopState_ = kLooping;
            break;
        default:
            abLoopA_ = 0;
            abLoopB_ = 0;
            abLoopState_ = kNoLoop;
            break;
    }
    refreshABLoopBoundaryObserver();
    announce("ab-loop-a");
    announce("ab-loop-b");
}

void AVPlayerEngine::setABLoopA(double seconds) {
    abLoopA_ = seconds;
    reconcileABLoopState();
    announce("ab-loop-a");
}

void AVPlayerEngine::setABLoopB(double seconds) {
    abLoopB_ = seconds;
    reconcileABLoopState();
    announce("ab-loop-b");
}

void AVPlayerEngine::reconcileABLoopState() {
    // A point at or before zero is no point; A unset means the media's start.
    if (abLoopA_ <= 0 && abLoopB_ <= 0) {
        abLoopState_ = kNoLoop;
    } else if (abLoopB_ > 0 && abLoopB_ > abLoopA_) {
        abLoopState_ = kLooping;
    } else {
        abLoopState_ = abLoopA_ > 0 ? kWaitingForB : kNoLoop;
    }
    refreshABLoopBoundaryObserver();
}

void AVPlayerEngine::refreshABLoopBoundaryObserver() {
    removeABLoopBoundaryObserver();
    if (abLoopState_ != kLooping || !(abLoopB_ > abLoopA_)) return;
    // A point past any media's end never fires; it also has no millisecond count.
    if (!std::isfinite(abLoopB_) || abLoopB_ > kLatestBoundarySeconds) return;
    const auto b = media::MediaTime(static_cast<std::int64_t>(abLoopB_ * 1000 + 0.5), 1000);
    abLoopBoundaryObserver_ = avPlayer_->addBoundaryTimeObserver({b}, [weak = weak_from_this()] {
        MainQueue::post([weak] {
            auto self = weak.lock();
            if (!self || self->abLoopState_ != kLooping) return;
            self->seek(self->abLoopA_, true, [weak] {
                if (auto engine = weak.lock()) engine->refreshABLoopBoundaryObserver();
            });
        });
    });
}

void AVPlayerEngine::removeABLoopBoundaryObserver() {
    if (abLoopBoundaryObserver_) abLoopBoundaryObserver_->invalidate();
    abLoopBoundaryObserver_.reset();
}

}  // namespace mirl
