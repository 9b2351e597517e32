/*
 * Maps a range of doubles onto the integer positions of a QSlider and back. Programmatic sets go
 * through setDoubleValue, which raises setting_ while Qt emits valueChanged, so the handler
 * installed in the constructor can tell them from user input and report just the latter through
 * onChange.
 */
#include "controls/double_slider.h"

#include <algorithm>
#include <cmath>

namespace mirl {

DoubleSlider::DoubleSlider(Qt::Orientation orientation, double minimum, double maximum,
                           QWidget* parent)
    : QSlider(orientation, parent), minimum_(minimum), maximum_(maximum) {
    setRange(0, resolution);
    setSingleStep(resolution / 100);
    setPageStep(resolution / 10);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        if (setting_) return;
        double value = toDouble(position);
        // Snapping applies while the handle is held. With minimum 0 and step 0.25, 1.13 becomes
        // round(4.52) * 0.25 = 1.25, and the nested setDoubleValue moves the handle there without
        // a second report.
        if (snapStep_ > 0 && isSliderDown()) {
            value = std::round((value - minimum_) / snapStep_) * snapStep_ + minimum_;
            setDoubleValue(value);
        }
        if (onChange) onChange(value);
    });
    connect(this, &QSlider::sliderPressed, this, [this] {
        if (onPressed) onPressed();
    });
    connect(this, &QSlider::sliderReleased, this, [this] {
        if (onReleased) onReleased();
    });
}

double DoubleSlider::toDouble(int position) const {
    return minimum_ + (maximum_ - minimum_) * position / resolution;
}

int DoubleSlider::toPosition(double value) const {
    const double span = maximum_ - minimum_;
    // An empty or NaN span would spoil the division below.
    if (!(span > 0)) return 0;
    const double clamped = std::clamp(value, minimum_, maximum_);
    // On a 0 to 24 range, 1.052 lands on position 1052.
    return static_cast<int>(std::lround((clamped - minimum_) / span * resolution));
}

double DoubleSlider::doubleValue() const { return toDouble(value()); }

void DoubleSlider::setDoubleValue(double value) {
    setting_ = true;
    setValue(toPosition(value));
    setting_ = false;
}

void DoubleSlider::setDoubleRange(double minimum, double maximum) {
    // Read before the bounds change, because the position means a value only under the old ones.
    const double current = doubleValue();
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    setDoubleValue(current);
}

}  // namespace mirl
