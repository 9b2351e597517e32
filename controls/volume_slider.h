#pragma once

#include "controls/double_slider.h"

namespace mirl {

// The volume slider of the legacy on-screen controls: 0 to the "maxVolume"
// preference, with a notch at 100 % when the scale goes above it. Scrolling
// over it is ignored while "disableVolumeSliderScrolling" is on.
class VolumeSlider : public DoubleSlider {
  public:
    explicit VolumeSlider(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace mirl
