#pragma once

// A value that an endless animation drives (a glow's angle, the marching
// dashes, the shield's pulse). Restarting puts it back to 0 at once and,
// unless motion is reduced, loops it again. Main thread only.

#include <functional>
#include <memory>

#include "welcome-privacy-history/ui/animator.h"

namespace mirl {

class EndlessPhase {
  public:
    // `loop` runs from 0 to its `to`, forever; `changed` is told each value.
    EndlessPhase(std::shared_ptr<Animator> animator, Animator::Change loop,
                 std::function<void()> changed);

    double value() const { return value_; }
    bool isRunning() const { return running_ != nullptr; }

    void restart(bool reduceMotion);
    // Stops the loop and puts the value back to 0.
    void stop();

  private:
    void set(double value);

    std::shared_ptr<Animator> animator_;
    Animator::Change loop_;
    std::function<void()> changed_;
    double value_ = 0;
    std::unique_ptr<Animator::Running> running_;
};

}  // namespace mirl
