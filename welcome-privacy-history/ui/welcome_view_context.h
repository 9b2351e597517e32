#pragma once

// What every view of one welcome window shares: its model, the animator and
// the accessibility switches.

#include <QColor>
#include <QWidget>
#include <memory>

#include "welcome-privacy-history/ui/accessibility_settings.h"
#include "welcome-privacy-history/ui/animator.h"
#include "welcome-privacy-history/ui/welcome_model.h"

namespace mirl {

struct WelcomeViewContext {
    std::shared_ptr<WelcomeModel> model;
    std::shared_ptr<Animator> animator;
    AccessibilitySettings accessibility;

    bool reduceMotion() const { return accessibility.reduceMotion(); }
    bool reduceTransparency() const { return accessibility.reduceTransparency(); }
    // The desktop's accent (selection) colour.
    static QColor accent(const QWidget& widget) {
        return widget.palette().color(QPalette::Highlight);
    }
    // A colour at an opacity.
    static QColor faded(QColor color, double opacity) {
        color.setAlphaF(static_cast<float>(opacity));
        return color;
    }
};

}  // namespace mirl
