#pragma once

#include <QSlider>
#include <functional>

namespace mirl {

// A QSlider over doubles: its integer positions are the range cut into
// fine steps, so a double value (1.052 on a 0…24 scale) can be shown
// exactly enough. Reports the user's changes only, never its own sets.
class DoubleSlider : public QSlider {
  public:
    DoubleSlider(Qt::Orientation orientation, double minimum, double maximum,
                 QWidget* parent = nullptr);

    double doubleValue() const;
    // Clamped to the range; does not report.
    void setDoubleValue(double value);
    double doubleMinimum() const { return minimum_; }
    double doubleMaximum() const { return maximum_; }
    void setDoubleRange(double minimum, double maximum);
    // Snaps what the user chooses to whole multiples of the step while set
    // (0: no snapping).
    void setSnapStep(double step) { snapStep_ = step; }

    // A change made by the user (drag, click, keys, wheel).
    std::function<void(double)> onChange;
    std::function<void()> onPressed;
    std::function<void()> onReleased;

    // Divisible by 24, 20 and 100, so the ticks of the panels land on whole
    // positions.
    static constexpr int resolution = 24000;

  private:
    double toDouble(int position) const;
    int toPosition(double value) const;

    double minimum_;
    double maximum_;
    double snapStep_ = 0;
    bool setting_ = false;
};

}  // namespace mirl
