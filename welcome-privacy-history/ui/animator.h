#pragma once

// Runs the welcome window's animations. Views ask it for eased changes of
// one value and for endless loops; the application uses Qt's animation
// framework, tests a recording stand-in that lets them see and finish what
// runs. Main thread only.

#include <functional>
#include <memory>

namespace mirl {

class Animator {
  public:
    enum class Easing { linear, easeInOut, easeOut, spring };

    struct Change {
        double from = 0;
        double to = 1;
        int durationMs = 0;
        Easing easing = Easing::linear;
        int delayMs = 0;
        // Forever, from `from` to `to` each time, or there and back.
        bool repeatsForever = false;
        bool autoreverses = false;
    };

    // Stops its animation when destroyed; the value stays where it was.
    class Running {
      public:
        virtual ~Running() = default;
        // A paused animation holds its value and its place in time, and
        // costs nothing until it goes on from there.
        virtual void setPaused(bool paused) = 0;
    };

    virtual ~Animator() = default;
    // Calls `apply` with each value of the change, the first at once.
    virtual std::unique_ptr<Running> run(const Change& change,
                                         std::function<void(double)> apply) = 0;

    // Qt's property animations.
    static std::shared_ptr<Animator> standard();
};

}  // namespace mirl
