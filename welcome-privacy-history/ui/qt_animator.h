#pragma once

// The welcome window's animations on Qt's variant animations.

#include "welcome-privacy-history/ui/animator.h"

namespace mirl {

class QtAnimator final : public Animator {
  public:
    std::unique_ptr<Running> run(const Change& change, std::function<void(double)> apply) override;
};

}  // namespace mirl
