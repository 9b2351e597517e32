#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace mirl::platform::dispatch {

// Our own driver of the main queue, for tests and mirl-cli (the application
// turns the main queue from Qt's event loop instead). Every call runs on the
// main thread. Timeouts are measured in real time, whatever the main queue's
// clock is, so a test never hangs waiting for time that a manual clock will
// not advance on its own.
class RunLoop {
  public:
    using Duration = std::chrono::steady_clock::duration;

    // Runs main-queue work until `done` holds (checked before each batch) or
    // `timeout` passes; returns whether `done` held.
    static bool runUntil(const std::function<bool()>& done, Duration timeout);
    // Runs every closure that is ready, including those they post, until none
    // is ready. Does not wait for future deadlines. Returns how many ran.
    static std::size_t runUntilIdle();
    // Runs main-queue work for `duration` of real time.
    static void runFor(Duration duration);
    // Runs until stop() is called, from any thread.
    static void run();
    static void stop();

  private:
    static std::atomic<bool> stopRequested_;
};

}  // namespace mirl::platform::dispatch
