/*
 * Draws the whole button itself in paintEvent, without the base class's painting. The geometry and
 * the colour come from two static functions that need no widget, so they can be checked apart from
 * the drawing. QPushButton still supplies the click handling and the pressed state.
 */
#include "app/guide_window_button_cell.h"

#include <QPainter>
#include <QPainterPath>

namespace mirl {

namespace {

constexpr double inset = 2;
constexpr double cornerRadius = 4;
// The shadow: no offset, a blur of 1 point, black at half opacity.
constexpr double shadowBlur = 1;
constexpr double shadowOpacity = 0.5;

}  // namespace

GuideWindowButtonCell::GuideWindowButtonCell(const QString& title, QWidget* parent)
    : QPushButton(title, parent) {
    setCursor(Qt::PointingHandCursor);
}

QRectF GuideWindowButtonCell::bezelRect(const QRectF& frame) {
    return QRectF(frame.x() + inset, frame.y() + inset, frame.width() - 2 * inset,
                  frame.height() - 2 * inset);
}

// Pressed, each channel becomes c * 0.9 + 0.1: red goes from 0 to 0.1, green from 122/255 (0.478)
// to about 0.531, and blue stays at 1.
QColor GuideWindowButtonCell::fillColor(bool pressed) {
    const QColor systemBlue(0, 122, 255);
    if (!pressed) return systemBlue;
    // Highlighting by a level blends that share of white in.
    const double level = 0.1;
    return QColor::fromRgbF(float(systemBlue.redF() * (1 - level) + level),
                            float(systemBlue.greenF() * (1 - level) + level),
                            float(systemBlue.blueF() * (1 - level) + level));
}

QSize GuideWindowButtonCell::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    // Leaves 16 points beside the title and 7 above and below; the inset takes 2 of each.
    return QSize(text.width() + 32, text.height() + 14);
}

void GuideWindowButtonCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bezel = bezelRect(rect());

    painter.save();
    // A blur of one point around the bezel, fading out.
    QPainterPath shadow;
    // Reaches 1 point past the bezel, which stays within the 2 point inset and so is not clipped
    // by the widget's edge.
    shadow.addRoundedRect(bezel.adjusted(-shadowBlur, -shadowBlur, shadowBlur, shadowBlur),
                          cornerRadius + shadowBlur, cornerRadius + shadowBlur);
    painter.fillPath(shadow, QColor::fromRgbF(0, 0, 0, float(shadowOpacity / 2)));
    QPainterPath fill;
    fill.addRoundedRect(bezel, cornerRadius, cornerRadius);
    // Painted after the shadow, so that only the shadow's outer rim remains visible.
    painter.fillPath(fill, fillColor(isDown()));
    painter.restore();

    painter.setPen(Qt::white);
    painter.drawText(bezel, Qt::AlignCenter, text());
}

}  // namespace mirl
