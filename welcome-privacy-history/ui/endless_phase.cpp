#include "welcome-privacy-history/ui/endless_phase.h"

namespace mirl {

EndlessPhase::EndlessPhase(std::shared_ptr<Animator> animator, Animator::Change loop,
                           std::function<void()> changed)
    : animator_(std::move(animator)), loop_(loop), changed_(std::move(changed)) {
    loop_.from = 0;
    loop_.repeatsForever = true;
}

void EndlessPhase::set(double value) {
    if (value == value_) return;
    value_ = value;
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
}

}  // namespace mirl
