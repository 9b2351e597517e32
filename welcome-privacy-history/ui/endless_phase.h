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
    // `loop` runs from 0 to its `to`, forever. The value is held on whole
    // multiples of `step`, the least change its view can draw, and
    // `changed` is told each new one: a slow loop repaints only when what
    // it draws moves, not at every tick of the animation clock.
    EndlessPhase(std::shared_ptr<Animator> animator, Animator::Change loop, double step,
                 std::function<void()> changed);

    double value() const { return value_; }
    bool isRunning() const { return running_ != nullptr; }
    bool isPaused() const { return paused_; }

    void restart(bool reduceMotion);
    // Stops the loop and puts the value back to 0.
    void stop();
    // While paused (its window is off screen) the loop holds its value and
    // place and costs nothing; unpaused, it goes on from there. A restart
    // while paused starts paused.
    void setPaused(bool paused);

  private:
    void set(double value);

    std::shared_ptr<Animator> animator_;
    Animator::Change loop_;
    double step_;
    std::function<void()> changed_;
    double value_ = 0;
    bool paused_ = false;
    std::unique_ptr<Animator::Running> running_;
};

}  // namespace mirl
