#include "platform/dispatch/run_loop.h"

#include "platform/dispatch/main_queue.h"

namespace mirl::platform::dispatch {

std::atomic<bool> RunLoop::stopRequested_{false};

namespace {

// A repeating zero-interval timer would keep the queue busy for ever; past
// this many rounds runUntilIdle() gives the caller back control.
constexpr int maxIdleRounds = 100000;

}  // namespace

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
    MainQueue::assertMainThread("RunLoop::runUntil");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Before the check: a thread that makes `done` true and then wakes
        // the queue between the check and the wait must still end the wait.
        const std::uint64_t wakes = MainQueue::wakes();
        if (done()) return true;
        const bool ran = MainQueue::runReady() > 0;
        // Checked after every batch, so a queue that never empties still
        // gives up in time.
        if (std::chrono::steady_clock::now() >= deadline) return done();
        if (!ran) MainQueue::waitForWork(deadline, wakes);
    }
}

std::size_t RunLoop::runUntilIdle() {
    MainQueue::assertMainThread("RunLoop::runUntilIdle");
    std::size_t total = 0;
    for (int round = 0; round < maxIdleRounds; ++round) {
        const std::size_t ran = MainQueue::runReady();
        if (ran == 0) break;
        total += ran;
    }
    return total;
}

void RunLoop::runFor(Duration duration) {
    runUntil([] { return false; }, duration);
}

void RunLoop::run() {
    stopRequested_ = false;
    runUntil([] { return stopRequested_.load(); }, std::chrono::hours(24 * 365 * 100));
    stopRequested_ = false;
}

void RunLoop::stop() {
    stopRequested_ = true;
    MainQueue::wake();
}

}  // namespace mirl::platform::dispatch
