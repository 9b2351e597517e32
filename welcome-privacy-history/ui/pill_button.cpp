/*
 * Draws a capsule button by hand and animates its size under the pointer. Enter and leave events
 * go through one hover setter, which picks the target scale and either springs towards it or jumps
 * there. Painting reads the current scale and hover state, and measures the title with the same
 * font as the size hint.
 */
#include "welcome-privacy-history/ui/pill_button.h"

#include <QPainter>
#include <QPainterPath>

#include "foundation/ui/bar_symbol_painter.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

QFont titleFont(QFont font) {
    setDesignSize(font, 13);
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

PillButton::PillButton(WelcomeViewContext context, std::string icon, const QString& title,
                       bool isPrimary, QWidget* parent)
    : QAbstractButton(parent),
      context_(std::move(context)),
      icon_(std::move(icon)),
      isPrimary_(isPrimary) {
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QSize PillButton::sizeHint() const {
    // The widths are icon 16, gap 8, side padding twice 20 and 6 to spare; all but the last must
    // match paintEvent(). A title 100 wide asks for 170 around a capsule of 164.
    const QFontMetrics metrics(titleFont(font()));
    // Room for the hover growth, so the capsule is never clipped.
    return {metrics.horizontalAdvance(text()) + 16 + 8 + 40 + 6, metrics.height() + 20 + 4};
}

void PillButton::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    // With reduced motion the target is 1.0 in both directions, so only the colours answer the
    // pointer.
    const double target = hovering && !context_.reduceMotion() ? 1.03 : 1.0;
    if (context_.reduceMotion()) {
        scaling_.reset();
        scale_ = target;
    } else {
        scaling_ = context_.animator->run(
            {.from = scale_, .to = target, .durationMs = 250, .easing = Animator::Easing::spring},
            [this](double value) {
                scale_ = value;
                update();
            });
    }
    // Needed even when the scale stays put, since the fill depends on the hover state.
    update();
}

void PillButton::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent* event) {
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF metrics(titleFont(font()));
    const double contentWidth = 16 + 8 + metrics.horizontalAdvance(text());
    const QSizeF capsuleSize(contentWidth + 40, metrics.height() + 20);
    const QPointF centre = QRectF(rect()).center();
    // The origin moves to the centre before scaling, so the capsule grows evenly on all sides.
    // Everything below is laid out around (0, 0).
    painter.translate(centre);
    painter.scale(scale_, scale_);
    const QRectF capsule(-capsuleSize.width() / 2, -capsuleSize.height() / 2, capsuleSize.width(),
                         capsuleSize.height());
    QPainterPath shape;
    // A radius of half the height makes both ends semicircles.
    shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const QColor fill = isPrimary_ ? WelcomeViewContext::faded(WelcomeViewContext::accent(*this),
                                                               hovering_ ? 0.9 : 0.75)
                                   : WelcomeViewContext::faded(Qt::white, hovering_ ? 0.15 : 0.08);
    painter.fillPath(shape, fill);
    painter.strokePath(shape,
                       QPen(WelcomeViewContext::faded(Qt::white, isPrimary_ ? 0.15 : 0.08), 0.5));
    const QColor ink = isPrimary_ ? QColor(Qt::white) : WelcomeViewContext::faded(Qt::white, 0.8);
    const QRectF iconBox(capsule.left() + 20, capsule.top(), 16, capsule.height());
    BarSymbolPainter::paint(painter, iconBox, icon_, 13, ink);
    painter.setFont(titleFont(font()));
    painter.setPen(ink);
    painter.drawText(QRectF(iconBox.right() + 8, capsule.top(),
                            metrics.horizontalAdvance(text()) + 2, capsule.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace mirl
