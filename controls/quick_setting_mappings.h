#pragma once

#include <string>

// The number mappings behind the quick settings panel's sliders and fields.
namespace mirl::QuickSettingMappings {

// The speed slider runs over positions 0…24, one tick each; position v
// stands for 0.25 × 2^(v/4): 0 is 0.25x, 8 is 1x, 16 is 4x, 24 is 16x.
inline constexpr double speedSliderSteps = 24;

// The speed of a slider position, rounded up to hundredths (position 1 is
// 0.3, not 0.2973…).
double speedForSliderPosition(double position);
// The exact slider position of a speed (not clamped).
double sliderPositionForSpeed(double speed);
// At most six decimals survive, halves rounded down (2.1234567 → 2.123457);
// a speed with no decimal text becomes 1.
double constrainSpeed(double speed);
// The speed field's text: up to six decimals, grouped ("1.25", "16").
std::string speedText(double speed);

// A delay dragged with the mouse moves in steps of 0.05 s (halves away from
// zero); keyboard steps keep the slider's own value.
double roundedDelay(double seconds);
// A delay label: the shortest text that reads back exactly, always with a
// decimal point, then "s" (0.05s, -1.0s).
std::string delayLabel(double seconds);

// The subtitle scale slider: u > 0 stands for the scale u + 1 in steps of
// 0.05; u ≤ 0 for 1 / (1 − u) (the player takes the absolute value of the
// negative result this gives).
double subScaleForSlider(double u);
// Where the slider shows a player scale (clamped to 0.1…10 first).
double sliderForSubScale(double scale);

// The horizontal place of a value label that travels over a slider's knob,
// 6 points in from either end of the track.
double indicatorPosition(double sliderWidth, double value, double minimum, double maximum);

}  // namespace mirl::QuickSettingMappings
