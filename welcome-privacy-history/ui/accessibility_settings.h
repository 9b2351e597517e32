#pragma once

// The two accessibility switches the welcome window honours, read afresh
// each time: reduce motion stops every endless animation and the hover and
// highlight growth; reduce transparency paints opaque backgrounds.

#include <functional>

namespace mirl {

struct AccessibilitySettings {
    std::function<bool()> reduceMotion;
    std::function<bool()> reduceTransparency;
    // The animations setting combined with the desktop's options.
    static AccessibilitySettings standard();
};

}  // namespace mirl
