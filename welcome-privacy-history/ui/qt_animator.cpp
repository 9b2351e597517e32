/*
 * Builds each requested change as a tree of Qt animations whose value signals call the caller's
 * function. The outer group runs an optional pause and then either the single animation or an
 * endless there-and-back cycle. The returned handle owns that group, so destroying the handle ends
 * the animation and its calls.
 */
#include "welcome-privacy-history/ui/qt_animator.h"

#include <QEasingCurve>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace mirl {
namespace {

QEasingCurve curve(Animator::Easing easing) {
    switch (easing) {
        case Animator::Easing::linear:
            return QEasingCurve::Linear;
        case Animator::Easing::easeInOut:
            return QEasingCurve::InOutQuad;
        case Animator::Easing::easeOut:
            return QEasingCurve::OutQuad;
        case Animator::Easing::spring: {
            // A light overshoot, as a spring with some damping settles.
            QEasingCurve spring(QEasingCurve::OutBack);
            // The curve runs past its end before settling, so apply briefly receives values beyond
            // change.to.
            spring.setOvershoot(1.2);
            return spring;
        }
    }
    // Reached only by a value that matches no enumerator.
    return QEasingCurve::Linear;
}

class QtRunning final : public Animator::Running {
  public:
    QtRunning(const Animator::Change& change, std::function<void(double)> apply) {
        auto* animation = new QVariantAnimation;
        animation->setStartValue(change.from);
        animation->setEndValue(change.to);
        animation->setDuration(change.durationMs);
        animation->setEasingCurve(curve(change.easing));
        QObject::connect(animation, &QVariantAnimation::valueChanged,
                         [apply](const QVariant& value) { apply(value.toDouble()); });
        auto* group = new QSequentialAnimationGroup;
        // The pause sits in the outer group, outside whatever loops, so repeats do not wait again.
        if (change.delayMs > 0) group->addPause(change.delayMs);
        if (change.autoreverses) {
            // There and back as one cycle, repeated; the delay only once.
            auto* back = new QVariantAnimation;
            back->setStartValue(change.to);
            back->setEndValue(change.from);
            back->setDuration(change.durationMs);
            back->setEasingCurve(curve(change.easing));
            QObject::connect(back, &QVariantAnimation::valueChanged,
                             [apply](const QVariant& value) { apply(value.toDouble()); });
            auto* cycle = new QSequentialAnimationGroup;
            cycle->addAnimation(animation);
            cycle->addAnimation(back);
            // Autoreversing alone makes the change endless; repeatsForever is read only in the
            // other branch. With 1200 ms each way, one cycle lasts 2400 ms.
            cycle->setLoopCount(-1);
            group->addAnimation(cycle);
        } else {
            if (change.repeatsForever) animation->setLoopCount(-1);
            group->addAnimation(animation);
        }
        // addAnimation hands each child to its group, so this one pointer owns the whole tree.
        group_.reset(group);
        // Puts the target at its start value at once, even when a delay follows. The call happens
        // inside the constructor, before run has returned the handle to its caller.
        apply(change.from);
        group->start();
    }

    void setPaused(bool paused) override {
        // The state checks make repeated calls harmless and leave a finished, stopped group alone.
        if (paused && group_->state() == QAbstractAnimation::Running) group_->pause();
        if (!paused && group_->state() == QAbstractAnimation::Paused) group_->resume();
    }

  private:
    std::unique_ptr<QSequentialAnimationGroup> group_;
};

}  // namespace

std::unique_ptr<Animator::Running> QtAnimator::run(const Change& change,
                                                   std::function<void(double)> apply) {
    return std::make_unique<QtRunning>(change, std::move(apply));
}

std::shared_ptr<Animator> Animator::standard() { return std::make_shared<QtAnimator>(); }

}  // namespace mirl
