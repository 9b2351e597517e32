/*
 * Paints a capsule and a knob from the checked, enabled and focus states that QAbstractButton
 * keeps. It stores no state itself, and the knob jumps between its two ends without animation.
 */
#include "welcome-privacy-history/ui/toggle_switch.h"

#include <QPainter>

namespace mirl {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? QColor(0x34, 0xc7, 0x59) : palette().color(QPalette::Mid);
    // Fades the track only; the knob stays opaque white.
    if (!isEnabled()) fill.setAlphaF(0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    const double knob = track.height() - 4;
    // In the fixed 30 by 18 size the track spans 1 to 29 and the knob is 12 wide, so it sits at x
    // = 3 when off and x = 15 when on, 2 pixels from the track's end.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}

}  // namespace mirl
