/*
 * Rounds the animator's values to steps and reports a value only when the step changes; restart
 * goes through stop, so one loop at most is running.
 */
#include "welcome-privacy-history/ui/endless_phase.h"

#include <cmath>

namespace mirl {

EndlessPhase::EndlessPhase(std::shared_ptr<Animator> animator, Animator::Change loop, double step,
                           std::function<void()> changed)
    : animator_(std::move(animator)), loop_(loop), step_(step), changed_(std::move(changed)) {
    loop_.from = 0;
    loop_.repeatsForever = true;
}

void EndlessPhase::set(double value) {
    // With a step of 0.5, a value of 3.3 becomes round(6.6) × 0.5 = 3.5.
    const double held = std::round(value / step_) * step_;
    if (held == value_) return;
    value_ = held;
    if (changed_) changed_();
}

void EndlessPhase::stop() {
    running_.reset();
    set(0);
}

void EndlessPhase::restart(bool reduceMotion) {
    stop();
    if (reduceMotion) return;
    running_ = animator_->run(loop_, [this](double value) { set(value); });
    // The pause belongs to the phase, not to one loop.
    if (paused_) running_->setPaused(true);
}

void EndlessPhase::setPaused(bool paused) {
    paused_ = paused;
    if (running_) running_->setPaused(paused);
}

}  // namespace mirl
