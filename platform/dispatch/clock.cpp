/*
 * Supplies timers and delayed posts with time, either from the system or from a clock moved by
 * hand. ManualClock guards its two times with one mutex, so other threads may read them while a
 * test advances it.
 */
#include "platform/dispatch/clock.h"

#include "platform/dispatch/main_queue.h"

namespace mirl::platform::dispatch {

Clock::TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }

Clock::WallTime SystemClock::wallNow() const { return std::chrono::system_clock::now(); }

std::shared_ptr<SystemClock> SystemClock::shared() {
    static const auto clock = std::make_shared<SystemClock>();
    return clock;
}

ManualClock::ManualClock()
    : now_(std::chrono::steady_clock::now()), wallNow_(std::chrono::system_clock::now()) {}

Clock::TimePoint ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

Clock::WallTime ManualClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wallNow_;
}

void ManualClock::advance(Duration by) {
    {
        std::lock_guard lock(mutex_);
        now_ += by;
        wallNow_ += std::chrono::duration_cast<WallTime::duration>(by);
    }
    // Called after the lock is released, so a woken loop can read now() without waiting for this
    // thread.
    MainQueue::wake();
}

// Leaves the monotonic time alone, so no timer becomes due.
void ManualClock::setWallNow(WallTime time) {
    std::lock_guard lock(mutex_);
    wallNow_ = time;
}

}  // namespace mirl::platform::dispatch
