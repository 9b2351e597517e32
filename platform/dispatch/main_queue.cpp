#include "platform/dispatch/main_queue.h"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace mirl::platform::dispatch {
namespace {

// Captured during static initialisation, which runs on the thread that starts
// the process before main().
const std::thread::id mainThreadId = std::this_thread::get_id();

struct DelayedKey {
    Clock::TimePoint deadline;
    std::uint64_t sequence;
    bool operator<(const DelayedKey& other) const {
        return deadline != other.deadline ? deadline < other.deadline : sequence < other.sequence;
    }
};

struct State {
    std::mutex mutex;
    std::condition_variable workArrived;
    std::deque<MainQueue::Task> ready;
    std::map<DelayedKey, MainQueue::Task> delayed;
    // The batches taken and not yet run, each task numbered in the order
    // taken. A task that spins a nested event loop (a modal alert) lets the
    // nested drain go on with the rest of its batch, so what was posted
    // behind it is not held up until the user answers.
    std::deque<std::pair<std::uint64_t, MainQueue::Task>> taken;
    std::uint64_t takenCount = 0;
    std::uint64_t sequence = 0;
    std::uint64_t wakeCount = 0;
    std::shared_ptr<Clock> clock = SystemClock::shared();
    MainQueueDriver* driver = nullptr;
};

// Never destroyed: worker threads may still post while the process exits.
State& state() {
    static State* const instance = new State;
    return *instance;
}

void notify(State& s, std::unique_lock<std::mutex>& lock) {
    ++s.wakeCount;
    // Woken under the lock, so once setDriver(nullptr) returns no thread is
    // still calling into a driver that is being destroyed. wake() only
    // posts an event and never calls back into the queue.
    if (s.driver) s.driver->wake();
    lock.unlock();
    s.workArrived.notify_all();
}

void runGuarded(MainQueue::Task& task) {
    try {
        task();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "main queue: a task failed: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "main queue: a task failed with an unknown exception\n");
    }
}

}  // namespace

void MainQueue::post(Task task) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.ready.push_back(std::move(task));
    notify(s, lock);
}

void MainQueue::postAfter(Duration delay, Task task) { postAt(now() + delay, std::move(task)); }

void MainQueue::postAt(TimePoint deadline, Task task) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.delayed.emplace(DelayedKey{deadline, s.sequence++}, std::move(task));
    notify(s, lock);
}

bool MainQueue::isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void MainQueue::assertMainThread(const char* where) {
    if (isMainThread()) return;
    std::fprintf(stderr, "%s must run on the main thread\n", where ? where : "this code");
    std::abort();
}

std::shared_ptr<Clock> MainQueue::clock() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.clock;
}

MainQueue::TimePoint MainQueue::now() { return clock()->now(); }

void MainQueue::setClock(std::shared_ptr<Clock> clock) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.clock = clock ? std::move(clock) : SystemClock::shared();
    notify(s, lock);
}

std::size_t MainQueue::runReady() {
    assertMainThread("MainQueue::runReady");
    State& s = state();
    std::uint64_t last;
    {
        std::unique_lock lock(s.mutex);
        const TimePoint current = s.clock->now();
        while (!s.delayed.empty() && s.delayed.begin()->first.deadline <= current) {
            s.taken.emplace_back(++s.takenCount, std::move(s.delayed.begin()->second));
            s.delayed.erase(s.delayed.begin());
        }
        for (auto& task : s.ready) s.taken.emplace_back(++s.takenCount, std::move(task));
        s.ready.clear();
        last = s.takenCount;
        // A wake left pending reaches a nested loop that one of these
        // tasks may spin, whose drain then runs the rest of the batch.
        if (s.taken.size() > 1) notify(s, lock);
    }
    std::size_t ran = 0;
    while (true) {
        Task task;
        {
            std::lock_guard lock(s.mutex);
            if (s.taken.empty() || s.taken.front().first > last) break;
            task = std::move(s.taken.front().second);
            s.taken.pop_front();
        }
        runGuarded(task);
        ++ran;
    }
    return ran;
}

bool MainQueue::hasReadyWork() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return !s.ready.empty() || !s.taken.empty() ||
           (!s.delayed.empty() && s.delayed.begin()->first.deadline <= s.clock->now());
}

std::optional<MainQueue::TimePoint> MainQueue::nextDeadline() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.delayed.empty()) return std::nullopt;
    return s.delayed.begin()->first.deadline;
}

void MainQueue::setDriver(MainQueueDriver* driver) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.driver = driver;
    if (driver) notify(s, lock);
}

void MainQueue::wake() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    notify(s, lock);
}

std::uint64_t MainQueue::wakes() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.wakeCount;
}

void MainQueue::waitForWork(std::chrono::steady_clock::time_point realDeadline) {
    waitForWork(realDeadline, wakes());
}

void MainQueue::waitForWork(std::chrono::steady_clock::time_point realDeadline,
                            std::uint64_t seenWakes) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    auto deadline = realDeadline;
    if (!s.ready.empty()) return;
    if (!s.delayed.empty()) {
        const TimePoint due = s.delayed.begin()->first.deadline;
        const TimePoint current = s.clock->now();
        if (due <= current) return;
        if (s.clock->isRealTime()) {
            // The clock is the steady clock, so its deadline is a real one.
            deadline = std::min(deadline, std::chrono::steady_clock::now() + (due - current));
        }
    }
    s.workArrived.wait_until(lock, deadline, [&] { return s.wakeCount != seenWakes; });
}

void MainQueue::discardPending() {
    State& s = state();
    std::deque<Task> ready;
    std::map<DelayedKey, Task> delayed;
    {
        std::lock_guard lock(s.mutex);
        ready.swap(s.ready);
        delayed.swap(s.delayed);
    }
    // Destroyed outside the lock: a closure's captures may post on destruction.
}

}  // namespace mirl::platform::dispatch
