/*
 * Draws each symbol from vector paths, so no image files are needed. paint() fits a square into
 * the caller's box, scales the painter so that the square runs from 0 to 1 and hands a Canvas to
 * drawNamed(), which picks the shapes by name; pixmap() goes through the same route. Helpers draw
 * in those unit coordinates, with y growing downwards, and share the Canvas's colour and stroke
 * width. Painter state changed on the way is put back by the restore in paint().
 */
#include "foundation/ui/bar_symbol_painter.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace mirl::BarSymbolPainter {
namespace {

// isKnown() consults just this list while the drawing goes by the if chains below, so a new symbol
// has to be added in both places. A name missing here would be drawn but reported as unknown.
constexpr std::array knownNames{
    "play.fill",
    "pause.fill",
    "gobackward.10",
    "goforward.10",
    "ellipsis",
    "speaker.wave.2.fill",
    "speaker.slash.fill",
    "speedometer",
    "captions.bubble",
    "lock.fill",
    "hourglass",
    "arrow.down.circle",
    "stop.circle",
    "macwindow.on.rectangle",
    "inset.filled.rectangle.on.rectangle",
    "arrow.up.left.and.arrow.down.right",
    "pin",
    "pin.fill",
    "lock.shield",
    "lock.shield.fill",
    "shield.slash",
    "folder.badge.plus",
    "link",
    "globe",
    "gearshape",
    "arrow.down.doc",
    "arrow.down.doc.fill",
    "checkmark.circle.fill",
};

// Everything is drawn in a unit square (0…1 both ways) scaled to the box.
struct Canvas {
    QPainter& p;
    QColor color;
    double stroke;

    void fill(const QPainterPath& path) { p.fillPath(path, color); }
    void outline(const QPainterPath& path) {
        p.strokePath(path, QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    void line(QPointF a, QPointF b) {
        p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(a, b);
    }
};

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath circle(QPointF centre, double radius) {
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath rounded(QRectF rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void speaker(Canvas& c) {
    c.fill(polygon(
        {{0.08, 0.38}, {0.26, 0.38}, {0.5, 0.16}, {0.5, 0.84}, {0.26, 0.62}, {0.08, 0.62}}));
}

// Draws the open ring, its arrowhead and the number. Qt measures arcs anticlockwise from three
// o'clock: forward starts at 110 and sweeps 290 degrees to 400, that is 40, which leaves a 70
// degree gap near the top for the arrowhead. Backward is the mirror image, from 70 to -220.
void skipArrow(Canvas& c, bool forward) {
    QPainterPath arc;
    const QRectF ring(0.1, 0.1, 0.8, 0.8);
    arc.arcMoveTo(ring, forward ? 110 : 70);
    arc.arcTo(ring, forward ? 110 : 70, forward ? 290 : -290);
    c.outline(arc);
    const double x = forward ? 0.62 : 0.38;
    const double tip = forward ? 0.78 : 0.22;
    c.fill(polygon({{x, 0.0}, {tip, 0.12}, {x, 0.24}}));
    QFont font;
    // Pixel sizes are whole numbers, too coarse for a unit square, so the text is laid out at 100
    // and scaled down as a path.
    font.setPixelSize(100);
    font.setBold(true);
    QPainterPath digits;
    digits.addText(0, 0, font, "10");
    const QRectF box = digits.boundingRect();
    // Makes the digits 0.36 high. With a box 72 high, 100 wide and starting at x = 8, the scale is
    // 0.005 and the shift is 0.5 - 0.25 - 0.04 = 0.21, so the digits run from 0.25 to 0.75. The
    // baseline at 0.68 centres them vertically.
    const double scale = 0.36 / box.height();
    QTransform t;
    t.translate(0.5 - box.width() * scale / 2 - box.left() * scale, 0.5 + 0.18);
    t.scale(scale, scale);
    c.fill(t.map(digits));
}

void shield(Canvas& c, bool filled) {
    QPainterPath path;
    path.moveTo(0.5, 0.06);
    path.lineTo(0.86, 0.2);
    path.cubicTo(0.86, 0.6, 0.7, 0.82, 0.5, 0.94);
    path.cubicTo(0.3, 0.82, 0.14, 0.6, 0.14, 0.2);
    path.closeSubpath();
    if (filled) {
        c.fill(path);
    } else {
        c.outline(path);
    }
}

QPainterPath folder() {
    return polygon(
        {{0.06, 0.22}, {0.38, 0.22}, {0.46, 0.3}, {0.94, 0.3}, {0.94, 0.84}, {0.06, 0.84}});
}

QPainterPath document() {
    return polygon({{0.2, 0.06}, {0.6, 0.06}, {0.82, 0.28}, {0.82, 0.94}, {0.2, 0.94}});
}

void downArrow(Canvas& c, const QColor& color) {
    Canvas arrow{c.p, color, c.stroke};
    arrow.line({0.51, 0.36}, {0.51, 0.74});
    arrow.line({0.36, 0.6}, {0.51, 0.75});
    arrow.line({0.66, 0.6}, {0.51, 0.75});
}

void gear(Canvas& c) {
    QPainterPath teeth;
    constexpr int count = 8;
    for (int i = 0; i < count; ++i) {
        const double angle = i * 2 * M_PI / count;
        QPainterPath tooth;
        // The tooth reaches from 0.26 to 0.46 away from the centre, so it overlaps the ring of
        // radius 0.32 and the union leaves no seam.
        tooth.addRect(QRectF(-0.07, -0.46, 0.14, 0.2));
        // Qt applies the last transform call first: the tooth turns about the origin and then
        // moves to the centre. Eight teeth stand 45 degrees apart.
        teeth.addPath(QTransform().translate(0.5, 0.5).rotateRadians(angle).map(tooth));
    }
    QPainterPath ring;
    ring.addEllipse(QPointF(0.5, 0.5), 0.32, 0.32);
    QPainterPath hole;
    hole.addEllipse(QPointF(0.5, 0.5), 0.13, 0.13);
    c.fill(teeth.united(ring).subtracted(hole));
}

// The welcome window's symbols.
bool drawWelcomeSymbol(Canvas& c, std::string_view name) {
    if (name == "folder.badge.plus") {
        c.outline(folder());
        c.line({0.5, 0.45}, {0.5, 0.71});
        c.line({0.37, 0.58}, {0.63, 0.58});
        return true;
    }
    if (name == "link") {
        QPainterPath left;
        left.addRoundedRect(QRectF(0.06, 0.36, 0.5, 0.28), 0.14, 0.14);
        QPainterPath right;
        right.addRoundedRect(QRectF(0.44, 0.36, 0.5, 0.28), 0.14, 0.14);
        // Turns the shape about the middle of the square: it is moved to the origin, rotated and
        // moved back. Both bars get the same turn, so they keep overlapping in the middle like
        // chain links.
        c.outline(QTransform().translate(0.5, 0.5).rotate(-45).translate(-0.5, -0.5).map(left));
        c.outline(QTransform().translate(0.5, 0.5).rotate(-45).translate(-0.5, -0.5).map(right));
        return true;
    }
    if (name == "globe") {
        QPainterPath outer;
        outer.addEllipse(QPointF(0.5, 0.5), 0.42, 0.42);
        c.outline(outer);
        QPainterPath meridian;
        meridian.addEllipse(QPointF(0.5, 0.5), 0.18, 0.42);
        c.outline(meridian);
        c.line({0.08, 0.5}, {0.92, 0.5});
        c.line({0.16, 0.3}, {0.84, 0.3});
        c.line({0.16, 0.7}, {0.84, 0.7});
        return true;
    }
    if (name == "gearshape") {
        gear(c);
        return true;
    }
    if (name == "arrow.down.doc" || name == "arrow.down.doc.fill") {
        if (name == "arrow.down.doc.fill") {
            c.fill(document());
            // On the filled page an arrow in the symbol's own colour would not show, so a fixed
            // one is used.
            downArrow(c, Qt::black);
        } else {
            c.outline(document());
            downArrow(c, c.color);
        }
        return true;
    }
    if (name == "checkmark.circle.fill") {
        QPainterPath disc;
        disc.addEllipse(QPointF(0.5, 0.5), 0.46, 0.46);
        QPainterPath tick;
        tick.moveTo(0.28, 0.52);
        tick.lineTo(0.44, 0.68);
        tick.lineTo(0.73, 0.36);
        QPainterPathStroker stroker;
        stroker.setWidth(0.11);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The tick is widened into an area and cut out of the disc, so whatever lies behind shows
        // through and no second colour is needed.
        c.fill(disc.subtracted(stroker.createStroke(tick)));
        return true;
    }
    return false;
}

void drawNamed(Canvas& c, std::string_view name) {
    if (drawWelcomeSymbol(c, name)) return;
    if (name == "play.fill") return c.fill(polygon({{0.22, 0.1}, {0.88, 0.5}, {0.22, 0.9}}));
    if (name == "pause.fill") {
        c.fill(rounded({0.2, 0.12, 0.2, 0.76}, 0.05));
        c.fill(rounded({0.6, 0.12, 0.2, 0.76}, 0.05));
        return;
    }
    if (name == "gobackward.10") return skipArrow(c, false);
    if (name == "goforward.10") return skipArrow(c, true);
    if (name == "ellipsis") {
        for (double x : {0.18, 0.5, 0.82}) c.fill(circle({x, 0.5}, 0.09));
        return;
    }
    if (name == "speaker.wave.2.fill") {
        speaker(c);
        for (double r : {0.16, 0.3}) {
            QPainterPath wave;
            const QRectF ring(0.5 - r, 0.5 - r, 2 * r, 2 * r);
            wave.arcMoveTo(ring, -45);
            wave.arcTo(ring, -45, 90);
            c.outline(wave);
        }
        return;
    }
    if (name == "speaker.slash.fill") {
        speaker(c);
        c.line({0.62, 0.34}, {0.9, 0.66});
        c.line({0.9, 0.34}, {0.62, 0.66});
        return;
    }
    if (name == "speedometer") {
        QPainterPath dial;
        const QRectF ring(0.08, 0.18, 0.84, 0.84);
        // Runs clockwise from 200 to -20 degrees, leaving the bottom open. The ring's centre is
        // (0.5, 0.6), the point where the needle starts and its hub sits.
        dial.arcMoveTo(ring, 200);
        dial.arcTo(ring, 200, -220);
        c.outline(dial);
        c.line({0.5, 0.6}, {0.72, 0.36});
        c.fill(circle({0.5, 0.6}, 0.07));
        return;
    }
    if (name == "captions.bubble") {
        c.outline(rounded({0.08, 0.14, 0.84, 0.6}, 0.14));
        c.fill(polygon({{0.3, 0.72}, {0.46, 0.72}, {0.28, 0.92}}));
        c.line({0.24, 0.38}, {0.6, 0.38});
        c.line({0.24, 0.52}, {0.76, 0.52});
        return;
    }
    if (name == "lock.fill") {
        c.fill(rounded({0.18, 0.44, 0.64, 0.5}, 0.08));
        QPainterPath shackle;
        shackle.moveTo(0.32, 0.46);
        shackle.lineTo(0.32, 0.3);
        // Half a turn clockwise over the top; the legs end at 0.46, just inside the body that
        // starts at 0.44, so no gap shows.
        shackle.arcTo(QRectF(0.32, 0.1, 0.36, 0.36), 180, -180);
        shackle.lineTo(0.68, 0.46);
        c.outline(shackle);
        return;
    }
    if (name == "hourglass") {
        c.outline(polygon({{0.22, 0.08}, {0.78, 0.08}, {0.5, 0.5}}));
        c.fill(polygon({{0.5, 0.5}, {0.78, 0.92}, {0.22, 0.92}}));
        return;
    }
    if (name == "arrow.down.circle" || name == "stop.circle") {
        c.outline(circle({0.5, 0.5}, 0.42));
        if (name == "stop.circle") return c.fill(rounded({0.34, 0.34, 0.32, 0.32}, 0.04));
        c.line({0.5, 0.26}, {0.5, 0.7});
        c.line({0.32, 0.54}, {0.5, 0.72});
        c.line({0.68, 0.54}, {0.5, 0.72});
        return;
    }
    if (name == "macwindow.on.rectangle" || name == "inset.filled.rectangle.on.rectangle") {
        c.outline(rounded({0.06, 0.32, 0.62, 0.52}, 0.06));
        const QPainterPath front = rounded({0.32, 0.12, 0.62, 0.52}, 0.06);
        if (name == "macwindow.on.rectangle") {
            c.p.fillPath(front, Qt::transparent);
            c.outline(front);
        } else {
            c.fill(front);
        }
        return;
    }
    if (name == "arrow.up.left.and.arrow.down.right") {
        c.line({0.14, 0.14}, {0.42, 0.42});
        c.line({0.58, 0.58}, {0.86, 0.86});
        c.fill(polygon({{0.1, 0.1}, {0.44, 0.1}, {0.1, 0.44}}));
        c.fill(polygon({{0.9, 0.9}, {0.56, 0.9}, {0.9, 0.56}}));
        return;
    }
    if (name == "pin" || name == "pin.fill") {
        const QPainterPath head = circle({0.5, 0.3}, 0.22);
        if (name == "pin.fill") {
            c.fill(head);
        } else {
            c.outline(head);
        }
        c.line({0.5, 0.52}, {0.5, 0.94});
        return;
    }
    if (name == "lock.shield" || name == "lock.shield.fill") {
        shield(c, name == "lock.shield.fill");
        // A block in the same colour would vanish on the filled shield, so just the outlined one
        // gets it.
        if (name == "lock.shield") c.fill(rounded({0.38, 0.44, 0.24, 0.2}, 0.03));
        return;
    }
    if (name == "shield.slash") {
        shield(c, false);
        c.line({0.12, 0.1}, {0.88, 0.9});
        return;
    }
    c.fill(circle({0.5, 0.5}, 0.18));
}

}  // namespace

bool isKnown(std::string_view name) {
    for (const char* known : knownNames) {
        if (name == known) return true;
    }
    return false;
}

void paint(QPainter& painter, const QRectF& box, std::string_view name, double pointSize,
           const QColor& color, bool bold) {
    // The symbol stays square and inside the box: point size 20 asks for 23, but a box of 40 by 18
    // limits it to 18.
    const double side = std::min({pointSize * 1.15, box.width(), box.height()});
    // An empty box or a size of zero draws nothing, and the division by side below relies on this
    // exit.
    if (side <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side, side);
    // Dividing by side cancels the scale, so the line stays 1.6 or 2.2 wide at any symbol size.
    Canvas canvas{painter, color, (bold ? 2.2 : 1.6) / side};
    drawNamed(canvas, name);
    painter.restore();
}

QPixmap pixmap(std::string_view name, int side, const QColor& color) {
    QPixmap result(side, side);
    // A new pixmap starts with undefined contents, so it is cleared before drawing.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // Dividing by 1.15 undoes the factor in paint(), so the symbol fills the pixmap: 23 becomes 20
    // and then 23 again.
    paint(painter, QRectF(0, 0, side, side), name, side / 1.15, color);
    return result;
}

}  // namespace mirl::BarSymbolPainter
