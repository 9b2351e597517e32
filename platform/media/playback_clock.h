#pragma once
// Internal: the presentation clock of one pipeline. Runs on the steady clock
// at the playback rate while started; the audio thread pulls it onto the
// time of the samples actually being heard.
#include <chrono>
#include <mutex>

namespace mirl::platform::media {

class PlaybackClock {
  public:
    using SteadyClock = std::chrono::steady_clock;

    double time() const;
    bool isRunning() const;
    double rate() const;
    void set(double seconds);
    void setRunning(bool running);
    void setRate(double rate);
    // From the audio thread: where the heard audio is. Corrects the clock
    // when it drifted more than a few milliseconds.
    void syncTo(double audioSeconds);

  private:
    double timeLocked(SteadyClock::time_point now) const;
    void reanchorLocked();

    mutable std::mutex mutex_;
    double anchorMedia_ = 0;
    SteadyClock::time_point anchorWall_ = SteadyClock::now();
    double rate_ = 1;
    bool running_ = false;
};

}  // namespace mirl::platform::media
