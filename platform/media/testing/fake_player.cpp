/*
 * Records rates, items and seeks, and holds at most one seek completion until the test lands it or
 * a newer seek or item replaces it. Rate changes and time moves are passed on to the player
 * context.
 */
#include "platform/media/testing/fake_player.h"

#include "platform/media/player_context.h"

namespace mirl::platform::media::testing {

void FakePlayer::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    if (auto pending = std::move(pending_)) {
        // A moved-from std::function has an unspecified value, so it is cleared explicitly before
        // the callback runs.
        pending_ = nullptr;
        pending(false);
    }
    items_.push_back(item);
    current_ = std::move(item);
}

void FakePlayer::play() { setRate(lastRate_); }

void FakePlayer::pause() { setRate(0); }

void FakePlayer::playImmediately(float rate) { setRate(rate); }

void FakePlayer::setRate(float rate) {
    rate_ = rate > 0 ? rate : 0;
    // Only positive rates are remembered: after setRate(1.5) and pause(), play() resumes at 1.5.
    if (rate_ > 0) lastRate_ = rate_;
    rates_.push_back(rate_);
    setTimeControlStatus(rate_ > 0 ? TimeControlStatus::playing : TimeControlStatus::paused);
}

void FakePlayer::seek(MediaTime time, MediaTime before, MediaTime after,
                      std::function<void(bool)> completion) {
    auto seconds = [](const MediaTime& t) { return t.isNumeric() ? t.seconds() : INFINITY; };
    seeks_.push_back({seconds(time), seconds(before), seconds(after), completion});
    if (auto older = std::move(pending_)) {
        pending_ = nullptr;
        older(false);
    }
    // An empty completion becomes a no-op, so hasPendingSeek() still reports the seek.
    pending_ = completion ? std::move(completion) : [](bool) {};
    pendingTarget_ = time.isNumeric() ? std::max(0.0, time.seconds()) : 0;
}

void FakePlayer::completePendingSeek(bool finished) {
    auto completion = std::move(pending_);
    pending_ = nullptr;
    if (!completion) return;
    // Time moves first, so the completion already sees the target as the current time.
    if (finished) setCurrentTime(pendingTarget_, false);
    completion(finished);
}

void FakePlayer::setCurrentTime(double seconds, bool continuous) {
    const double from = time_;
    time_ = seconds;
    context().tick(from, seconds, continuous);
}

void FakePlayer::setTimeControlStatus(TimeControlStatus status) {
    status_ = status;
    context().setTimeControl(status);
}

}  // namespace mirl::platform::media::testing
