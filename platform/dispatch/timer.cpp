/*
 * Runs closures on the main queue at set deadlines, with one queued firing at a time for each
 * timer. The Timer owns its state and the queued closure holds only a weak reference, so a firing
 * whose timer is gone finds nothing to run. A repeating timer queues its next firing after its
 * task has returned.
 */
#include "platform/dispatch/timer.h"

#include <atomic>

#include "platform/dispatch/main_queue.h"

namespace mirl::platform::dispatch {

struct Timer::State {
    Task task;
    Duration interval{};
    bool repeats = false;
    Clock::TimePoint deadline{};
    std::atomic<bool> active{true};
};

Timer::Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

Timer::~Timer() { cancel(); }

Timer::Timer(Timer&& other) noexcept : state_(std::move(other.state_)) {}

Timer& Timer::operator=(Timer&& other) noexcept {
    if (this != &other) {
        cancel();
        state_ = std::move(other.state_);
    }
    return *this;
}

Timer Timer::oneShot(Duration delay, Task task) {
    auto state = std::make_shared<State>();
    state->task = std::move(task);
    state->deadline = MainQueue::now() + delay;
    schedule(state);
    return Timer(state);
}

Timer Timer::repeating(Duration interval, Task task) {
    auto state = std::make_shared<State>();
    state->task = std::move(task);
    // An interval of zero or less becomes one tick, since the catch-up in schedule() divides by
    // it.
    state->interval = interval > Duration::zero() ? interval : Duration(1);
    state->repeats = true;
    state->deadline = MainQueue::now() + state->interval;
    schedule(state);
    return Timer(state);
}

void Timer::schedule(const std::shared_ptr<State>& state) {
    MainQueue::postAt(state->deadline, [weak = std::weak_ptr<State>(state)] {
        const auto state = weak.lock();
        if (!state || !state->active) return;
        // Cleared before the task runs, so isActive() is already false inside a one-shot's
        // closure.
        if (!state->repeats) state->active = false;
        // Copied so the closure survives the timer being reassigned inside it.
        const Task task = state->task;
        task();
        if (!state->repeats || !state->active) return;
        const Clock::TimePoint current = MainQueue::now();
        state->deadline += state->interval;
        if (state->deadline <= current) {
            // Whole intervals needed to get past the present. With an interval of 1 s, a firing
            // due at 1 s that runs at 3.5 s first moves the deadline to 2 s; missed is then 1 + 1
            // = 2, and the next deadline is 4 s.
            const auto missed = (current - state->deadline) / state->interval + 1;
            state->deadline += missed * state->interval;
        }
        schedule(state);
    });
}

void Timer::cancel() {
    // A firing in progress holds its own reference to the state; the flag keeps it from queueing
    // another.
    if (state_) state_->active = false;
    state_.reset();
}

bool Timer::isActive() const { return state_ && state_->active; }

}  // namespace mirl::platform::dispatch
