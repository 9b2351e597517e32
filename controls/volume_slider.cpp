/*
 * Adds a volume range, read from the preference once at construction, a notch cut into the bar
 * after the base class has painted it, and a wheel handler that can swallow events.
 */
#include "controls/volume_slider.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include "controls/play_slider_geometry.h"
#include "preferences/preference.h"

namespace mirl {

VolumeSlider::VolumeSlider(QWidget* parent)
    : DoubleSlider(Qt::Horizontal, 0,
                   static_cast<double>(Preference::integer(Preference::Key::maxVolume)), parent) {
    setObjectName("volumeSlider");
}

void VolumeSlider::paintEvent(QPaintEvent* event) {
    DoubleSlider::paintEvent(event);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const auto notch =
        PlaySliderGeometry::volumeNotchX(groove.x(), groove.width(), doubleMaximum());
    if (!notch) return;
    // A 2-point cut through the bar at 100 %.
    QPainter painter(this);
    // Clear mode erases what is already painted; with the default mode a transparent fill would
    // change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // Starting one pixel to the left centres the cut: a notch at 80 covers 79 to 81.
    painter.fillRect(QRectF(*notch - 1, groove.y(), 2, groove.height()), Qt::transparent);
}

void VolumeSlider::wheelEvent(QWheelEvent* event) {
    if (Preference::boolValue(Preference::Key::disableVolumeSliderScrolling)) {
        // An accepted event does not travel on to the parent widget.
        event->accept();
        return;
    }
    DoubleSlider::wheelEvent(event);
}

}  // namespace mirl
