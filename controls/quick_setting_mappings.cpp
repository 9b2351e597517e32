/*
 * Converts between slider positions and the speeds, delays and subtitle scales they stand for, and
 * makes the texts of the fields, without keeping any state.
 */
#include "controls/quick_setting_mappings.h"

#include <algorithm>
#include <cmath>

#include "foundation/double_extensions.h"
#include "foundation/utility_file_types.h"

namespace mirl::QuickSettingMappings {

double speedForSliderPosition(double position) {
    // The tiny allowance keeps an exact hundredth (1.0 at position 8) from
    // rounding up through a last-bit error of pow.
    const double hundredths = 0.25 * std::pow(2.0, position / 4) * 100;
    // Position 1 gives 29.73 hundredths, which becomes 30 and so 0.3.
    return std::ceil(hundredths - 1e-9) / 100;
}

double sliderPositionForSpeed(double speed) {
    // The inverse of 0.25 × 2^(v/4) before rounding: speed 1 gives 24 × log 4 / log 64 = 8. The
    // speed must be above zero for the logarithm to be finite.
    return speedSliderSteps * std::log(4 * speed) / std::log(64.0);
}

double constrainSpeed(double speed) {
    if (!std::isfinite(speed)) return 1;
    return roundedHalfDown(speed * 1e6) / 1e6;
}

std::string speedText(double speed) { return groupedStringUpTo6Decimals(speed); }

double roundedDelay(double seconds) { return std::round(seconds * 20) / 20; }

std::string delayLabel(double seconds) { return doubleDescription(seconds) + "s"; }

double subScaleForSlider(double u) {
    if (u > 0) return std::round((u + 1) * 20) / 20;
    // Here u is at most 0, so the divisor is at most -1 and never zero; -3 gives 1 / -4 = -0.25.
    return 1 / (std::round((u - 1) * 20) / 20);
}

double sliderForSubScale(double scale) {
    const double c = std::clamp(scale, 0.1, 10.0);
    const double shown = Utility::toDisplaySubScale(c);
    return shown > 0 ? shown - 1 : shown + 1;
}

double indicatorPosition(double sliderWidth, double value, double minimum, double maximum) {
    const double span = maximum - minimum;
    // An empty range would divide by zero, so its label stays at the left end.
    const double fraction = span > 0 ? (value - minimum) / span : 0;
    return (sliderWidth - 12) * fraction + 6;
}

}  // namespace mirl::QuickSettingMappings
