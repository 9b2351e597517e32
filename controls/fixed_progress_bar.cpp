/*
 * Paints a highlight-coloured bar whose width is the widget's width times a fraction, repainting
 * whenever the fraction is set.
 */
#include "controls/fixed_progress_bar.h"

#include <QPainter>
#include <QPainterPath>

namespace mirl {

FixedProgressBar::FixedProgressBar(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(2 * paddingY + 4);
}

void FixedProgressBar::setDoubleValue(double value) {
    doubleValue_ = value;
    update();
}

QRectF FixedProgressBar::filledRect() const {
    // A value of 0.25 in a widget 200 wide fills 50. Values above 1 reach past the edge, where
    // paintEvent's clip cuts them off.
    return QRectF(0, paddingY, width() * doubleValue_, height() - 2 * paddingY);
}

void FixedProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(0, paddingY, width(), height() - 2 * paddingY), 3, 3);
    // Clipping to the track gives the square-cornered fill its rounded ends.
    painter.setClipPath(track);
    painter.fillRect(filledRect(), palette().color(QPalette::Highlight));
}

}  // namespace mirl
