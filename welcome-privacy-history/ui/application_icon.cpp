/*
 * Paints the icon into a box of any size, taking the icon from Qt when there is one and otherwise
 * building it from shapes.
 */
#include "welcome-privacy-history/ui/application_icon.h"

#include <QApplication>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace mirl::ApplicationIcon {

void paint(QPainter& painter, const QRectF& box) {
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull()) {
        // QIcon paints into whole pixels, so the box is rounded here; the drawn mark below keeps
        // its fractions.
        icon.paint(&painter, box.toRect());
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0x5b, 0x4c, 0xe0));
    fill.setColorAt(1, QColor(0x2a, 0x1f, 0x7a));
    const double radius = box.width() * 0.22;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    QPainterPath play;
    const double w = box.width();
    const double h = box.height();
    // In a box 100 wide and high the corners are (38, 28), (74, 50) and (38, 72), whose mean lies
    // at (50, 50): the triangle looks centred.
    play.moveTo(box.left() + w * 0.38, box.top() + h * 0.28);
    play.lineTo(box.left() + w * 0.74, box.top() + h * 0.5);
    play.lineTo(box.left() + w * 0.38, box.top() + h * 0.72);
    play.closeSubpath();
    painter.fillPath(play, Qt::white);
    painter.restore();
}

}  // namespace mirl::ApplicationIcon
