#pragma once

#include <functional>
#include <memory>

#include "platform/dispatch/clock.h"

namespace mirl::platform::dispatch {

// A one-shot or repeating timer that fires on the main queue, measured on the
// main queue's clock. Destroying or cancelling it guarantees the closure will
// not run again, even if a firing is already queued. A repeating timer that
// fell behind (the main thread was busy) fires once and then keeps its
// original phase, skipping the firings it missed.
class [[nodiscard]] Timer {
  public:
    using Task = std::function<void()>;
    using Duration = Clock::Duration;

    Timer() = default;
    ~Timer();
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    static Timer oneShot(Duration delay, Task task);
    static Timer repeating(Duration interval, Task task);

    void cancel();
    // True until a one-shot timer fired or any timer was cancelled.
    bool isActive() const;

  private:
    struct State;
    explicit Timer(std::shared_ptr<State> state);
    static void schedule(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace mirl::platform::dispatch
