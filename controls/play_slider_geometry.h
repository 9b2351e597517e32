#pragma once

#include <optional>

// The drawing and dragging arithmetic of the legacy seek slider and its A-B
// loop knobs, and of the volume slider's 100 % notch. Positions are in the
// slider's points; the bar runs from `barX` over `barWidth`.
namespace mirl::PlaySliderGeometry {

inline constexpr double knobWidth = 3;
inline constexpr double knobHeight = 15;
inline constexpr double loopKnobHeight = 11;

// Where the main knob starts for a value in minimum…maximum.
double knobX(double barX, double barWidth, double value, double minimum, double maximum);

// How much of the bar is filled from the left: the played part, or for a
// network stream with a cached time and a known duration the cached part.
struct Fill {
    double value = 0, minimum = 0, maximum = 100;
    bool isNetwork = false;
    double cacheTime = 0;
    std::optional<double> duration;
};
double filledWidth(double barWidth, const Fill& fill);

// A loop knob's x kept on the bar (on a bar narrower than the knob, at its
// start).
double constrainLoopKnobX(double x, double barX, double barWidth);
// The loop knob's x for its value and the value for an x; span is the
// slider's maximum minus its minimum.
double loopKnobX(double value, double barX, double barWidth, double span);
double loopKnobValue(double x, double barX, double barWidth, double span);

// The x of the volume slider's notch at 100 % when the scale goes above
// 100; none otherwise.
std::optional<double> volumeNotchX(double barX, double barWidth, double maximum);

}  // namespace mirl::PlaySliderGeometry
