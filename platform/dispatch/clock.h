#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace mirl::platform::dispatch {

// The time source of every timer and delayed post. Time-based logic asks the
// clock instead of the system so tests can advance time instead of sleeping.
class Clock {
  public:
    using Duration = std::chrono::steady_clock::duration;
    using TimePoint = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    // Monotonic time: what timers and delays are measured against.
    virtual TimePoint now() const = 0;
    // Calendar time: what gets stored as a date (last played, log stamps).
    virtual WallTime wallNow() const = 0;
    // False when time only moves by advance(); the run loop then never sleeps
    // waiting for a deadline, it only waits for new work.
    virtual bool isRealTime() const = 0;
};

class SystemClock final : public Clock {
  public:
    TimePoint now() const override;
    WallTime wallNow() const override;
    bool isRealTime() const override { return true; }

    static std::shared_ptr<SystemClock> shared();
};

// A clock that stands still until told to move. It starts at the real time of
// its construction so deadlines taken from the system clock stay comparable.
class ManualClock final : public Clock {
  public:
    ManualClock();

    TimePoint now() const override;
    WallTime wallNow() const override;
    bool isRealTime() const override { return false; }

    // Moves both times forward and wakes the main queue, so timers and
    // delayed posts that became due run at the next turn of the loop.
    void advance(Duration by);
    void setWallNow(WallTime time);

  private:
    mutable std::mutex mutex_;
    TimePoint now_;
    WallTime wallNow_;
};

}  // namespace mirl::platform::dispatch
