/*
 * Converts between slider values and x positions, without any state. Knob positions are left
 * edges, so knobs travel over the bar's width less their own 3 points, while the fill uses the
 * full width.
 */
#include "controls/play_slider_geometry.h"

#include <algorithm>
#include <cmath>

namespace mirl::PlaySliderGeometry {

double knobX(double barX, double barWidth, double value, double minimum, double maximum) {
    const double span = maximum - minimum;
    // Written as a negation so that a span that is not a number also lands here, as zero and
    // negative ones do.
    if (!(span > 0)) return barX;
    return barX + value / span * (barWidth - knobWidth);
}

double filledWidth(double barWidth, const Fill& fill) {
    // At least 1, so the divisions below cannot divide by zero.
    const double range = std::max(fill.maximum - fill.minimum, 1.0);
    double width;
    if (fill.isNetwork && fill.cacheTime != 0 && fill.duration && *fill.duration != 0) {
        // The cached time becomes a percentage of the duration: 30 of 120 is 25, which on a
        // 200-wide bar with range 100 gives 50 + 2 = 52.
        width = std::round(barWidth * (fill.cacheTime / *fill.duration * 100) / range) + 2;
    } else {
        const double value = std::clamp(fill.value - fill.minimum, 0.0, range);
        width = std::round(value / range * barWidth);
    }
    return std::clamp(width, 0.0, std::max(barWidth, 0.0));
}

double constrainLoopKnobX(double x, double barX, double barWidth) {
    // std::clamp needs its lower bound not to exceed the upper, which a bar narrower than the knob
    // would break.
    const double last = barX + barWidth - knobWidth;
    if (last < barX) return barX;
    return std::clamp(x, barX, last);
}

double loopKnobX(double value, double barX, double barWidth, double span) {
    const double x = span > 0 ? barX + (barWidth - knobWidth) * value / span : barX;
    return constrainLoopKnobX(x, barX, barWidth);
}

double loopKnobValue(double x, double barX, double barWidth, double span) {
    const double track = barWidth - knobWidth;
    if (!(track > 0)) return 0;
    return (constrainLoopKnobX(x, barX, barWidth) - barX) / track * span;
}

std::optional<double> volumeNotchX(double barX, double barWidth, double maximum) {
    if (!(maximum > 100)) return std::nullopt;
    return std::round(barX + barWidth * 100 / maximum);
}

}  // namespace mirl::PlaySliderGeometry
