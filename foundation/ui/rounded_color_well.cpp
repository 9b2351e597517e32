/*
 * Paints the current colour as a swatch and lets the user replace it. Releasing the mouse opens a
 * chooser whose changes go through setColor, which repaints and emits the signal.
 */
#include "foundation/ui/rounded_color_well.h"

#include <QColorDialog>
#include <QPainter>

namespace mirl {

RoundedColorWell::RoundedColorWell(QWidget* parent) : QWidget(parent) { setMinimumSize(24, 24); }

void RoundedColorWell::setColor(const QColor& color) {
    // An equal colour emits nothing, so a listener may set the same colour again without a loop.
    if (color == color_) return;
    color_ = color;
    update();
    emit colorChanged(color_);
}

void RoundedColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the half of the stroke that falls outside the ellipse.
    QRectF swatch = QRectF(rect()).adjusted(3, 3, -3, -3);
    // Darkened while pressed, as a shadow at level 0.2 would.
    painter.setBrush(isMouseDown_ ? color_.darker(125) : color_);
    QPen stroke(QColor::fromRgbF(1, 1, 1, 0.8));
    stroke.setWidthF(1.5);
    painter.setPen(stroke);
    painter.drawEllipse(swatch);
}

void RoundedColorWell::mousePressEvent(QMouseEvent*) {
    isMouseDown_ = true;
    update();
}

void RoundedColorWell::mouseReleaseEvent(QMouseEvent*) {
    isMouseDown_ = false;
    update();
    auto* chooser = new QColorDialog(color_, this);
    chooser->setOption(QColorDialog::ShowAlphaChannel);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Colours apply while the chooser is still open.
    connect(chooser, &QColorDialog::currentColorChanged, this, &RoundedColorWell::setColor);
    chooser->open();
}

}  // namespace mirl
