#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/dispatch/clock.h"

namespace mirl::platform::dispatch {

// Something that turns the main queue: our RunLoop in tests and mirl-cli, the
// Qt event loop in the application. wake() may be called from any thread,
// whenever new work was posted or the earliest deadline moved; the driver then
// calls MainQueue::runReady() on the main thread. wake() runs with the
// queue's lock held: it must only schedule that call, never make it.
class MainQueueDriver {
  public:
    virtual ~MainQueueDriver() = default;
    virtual void wake() = 0;
};

// The queue of work that must run on the main thread. Closures posted from any
// thread run on the main thread in the order they were posted; delayed closures
// run once the main queue's clock reaches their deadline, those with equal
// deadlines in posting order. The main thread is the thread that started the
// process.
class MainQueue {
  public:
    using Task = std::function<void()>;
    using Duration = Clock::Duration;
    using TimePoint = Clock::TimePoint;

    static void post(Task task);
    static void postAfter(Duration delay, Task task);
    static void postAt(TimePoint deadline, Task task);

    static bool isMainThread();
    // Stops the process with a message naming `where` when called off the
    // main thread: state owned by the main thread is never touched elsewhere.
    static void assertMainThread(const char* where);

    // The clock of timers and delayed posts. Tests install a ManualClock.
    static std::shared_ptr<Clock> clock();
    static TimePoint now();
    static void setClock(std::shared_ptr<Clock> clock);

    // Driver side. runReady() runs, on the main thread, every closure that is
    // ready when it starts (closures they post wait for the next call) and
    // returns how many ran. An exception escaping a closure is reported on
    // standard error and does not stop the queue.
    static std::size_t runReady();
    static bool hasReadyWork();
    static std::optional<TimePoint> nextDeadline();
    static void setDriver(MainQueueDriver* driver);
    static void wake();

    // Blocks the calling thread until work is ready, the deadline passes or
    // wake() is called. Used by RunLoop.
    static void waitForWork(std::chrono::steady_clock::time_point realDeadline);
    // The same, also returning at once when wake() was called since
    // wakes() returned `seenWakes`: a waiter that checks its own condition
    // before it waits samples wakes() first, or a wake() that comes between
    // its check and its wait is lost and the wait runs to its deadline.
    static void waitForWork(std::chrono::steady_clock::time_point realDeadline,
                            std::uint64_t seenWakes);
    static std::uint64_t wakes();

    // Drops every pending closure; tests call it between cases.
    static void discardPending();
};

}  // namespace mirl::platform::dispatch
