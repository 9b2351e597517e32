#include "platform/media/playback_clock.h"

#include <cmath>

namespace mirl::platform::media {

double PlaybackClock::timeLocked(SteadyClock::time_point now) const {
    if (!running_) return anchorMedia_;
    return anchorMedia_ + std::chrono::duration<double>(now - anchorWall_).count() * rate_;
}

double PlaybackClock::time() const {
    std::lock_guard lock(mutex_);
    return timeLocked(SteadyClock::now());
}

bool PlaybackClock::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

double PlaybackClock::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

void PlaybackClock::set(double seconds) {
    std::lock_guard lock(mutex_);
    anchorMedia_ = seconds;
    anchorWall_ = SteadyClock::now();
}

void PlaybackClock::setRunning(bool running) {
    std::lock_guard lock(mutex_);
    reanchorLocked();
    running_ = running;
}

void PlaybackClock::setRate(double rate) {
    std::lock_guard lock(mutex_);
    reanchorLocked();
    rate_ = rate;
}

// The time reached so far under the old running state and rate becomes the
// new anchor, so a change never makes the clock jump.
void PlaybackClock::reanchorLocked() {
    const auto now = SteadyClock::now();
    anchorMedia_ = timeLocked(now);
    anchorWall_ = now;
}

void PlaybackClock::syncTo(double audioSeconds) {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    const auto now = SteadyClock::now();
    const double drift = audioSeconds - timeLocked(now);
    if (std::fabs(drift) > 0.5) {
        anchorMedia_ = audioSeconds;
        anchorWall_ = now;
    } else if (std::fabs(drift) > 0.005) {
        // Slew rather than jump, so video pacing stays smooth.
        anchorMedia_ = timeLocked(now) + drift * 0.25;
        anchorWall_ = now;
    }
}

}  // namespace mirl::platform::media
