/*
 * Paints the card from the model's drag state and from a few animated numbers. A notice from the
 * model or a change of hover starts short animations; their callbacks store a number and ask for a
 * repaint, and paintEvent reads whatever is current. The marching dashes are separate: their phase
 * invalidates just the band that dashRing computes, and paintEvent then leaves out the symbol and
 * text. This works only while cardRect, dashRing and paintEvent agree on the card's geometry.
 */
#include "welcome-privacy-history/ui/drop_zone_card.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "foundation/ui/bar_symbol_painter.h"
#include "welcome-privacy-history/ui/welcome_text.h"

namespace mirl {
namespace {

// Two dash periods of 8 on and 5 off, every four seconds.
Animator::Change marchingDashes() {
    // The end must be a whole number of dash periods, 2 × (8 + 5) = 26, so that the jump back to 0
    // shows the same pattern and isn't seen.
    return {.to = 26, .durationMs = 4000, .easing = Animator::Easing::linear};
}

// Half a pixel, thirteen steps a second: the antialiased dashes still glide.
constexpr double dashStep = 0.5;

constexpr double cornerRadius = 16;
// Half the dashes' width, and room for their antialiasing around it.
constexpr double dashReach = 0.75 + 1.5;

}  // namespace

// The dash phase takes its animator from context_, since the parameter has been moved from by
// then; context_ must therefore stay declared before dashPhase_.
DropZoneCard::DropZoneCard(WelcomeViewContext context, QWidget* parent)
    : QWidget(parent),
      context_(std::move(context)),
      dashPhase_(context_.animator, marchingDashes(), dashStep, [this] { update(dashRing()); }) {
    setFixedHeight(110);
    setMinimumWidth(200);
    setAttribute(Qt::WA_Hover);
    observer_ = context_.model->addObserver([this] { modelChanged(); });
}

// The observer's callback captures this, so the model must drop it before the card goes.
DropZoneCard::~DropZoneCard() { context_.model->removeObserver(observer_); }

QString DropZoneCard::hintText() const {
    return context_.model->isDragOver()
               ? welcomeText("mirl.welcome.drop_release", "Release to play")
               : welcomeText("mirl.welcome.drop_hint", "Drop files or URLs here to play");
}

std::string DropZoneCard::symbol() const {
    return context_.model->isDragOver() ? "arrow.down.doc.fill" : "arrow.down.doc";
}

// A drag takes precedence over the hover.
QColor DropZoneCard::borderColor() const {
    if (context_.model->isDragOver()) {
        return WelcomeViewContext::faded(WelcomeViewContext::accent(*this), 0.6);
    }
    return WelcomeViewContext::faded(Qt::white, hovering_ ? 0.2 : 0.1);
}

// The callback keeps a reference to value, so value must be a member that lives as long as
// running. An animation begun midway starts from the current value, so a card leaving the hover at
// 1.006 shrinks from there without a jump; storing the new handle stops the old animation.
void DropZoneCard::animate(double& value, double target, int durationMs, Animator::Easing easing,
                           std::unique_ptr<Animator::Running>& running) {
    if (context_.reduceMotion()) {
        // Dropping the old animation first keeps it from writing over the target later.
        running.reset();
        value = target;
        update();
        return;
    }
    running = context_.animator->run(
        {.from = value, .to = target, .durationMs = durationMs, .easing = easing},
        [this, &value](double current) {
            value = current;
            update();
        });
}

void DropZoneCard::modelChanged() {
    const bool dragOver = context_.model->isDragOver();
    // A notice that leaves the drag state as it was must not restart the spring and the fade.
    if (dragOver == wasDragOver_) return;
    wasDragOver_ = dragOver;
    // With motion reduced the target is 1 even during a drag, and animate jumps straight to it.
    animate(iconScale_, dragOver && !context_.reduceMotion() ? 1.15 : 1.0, 300,
            Animator::Easing::spring, iconScaling_);
    // The text changes with a short fade even when motion is reduced.
    textFading_ = context_.animator->run(
        {.from = 0, .to = 1, .durationMs = 200, .easing = Animator::Easing::easeOut},
        [this](double opacity) {
            textOpacity_ = opacity;
            update();
        });
    // The hint, symbol and colours are read from the model when painting, so a repaint is enough
    // to switch them; just the new text's opacity is animated, up from 0.
    update();
}

void DropZoneCard::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    animate(cardScale_, hovering && !context_.reduceMotion() ? 1.01 : 1.0, 150,
            Animator::Easing::easeOut, cardScaling_);
}

// A restart replaces the running loop, so repeated calls don't pile up, but the dashes jump back
// to phase 0.
void DropZoneCard::updateDashAnimation() { dashPhase_.restart(context_.reduceMotion()); }

void DropZoneCard::setAnimationPaused(bool paused) { dashPhase_.setPaused(paused); }

// This must match what paintEvent gets by scaling the painter about the widget's centre, or
// dashRing would miss the dashes. The inset of 3 leaves room to grow: at 1.01 the 104 pixels of
// height become 105.04, about half a pixel more at either end.
QRectF DropZoneCard::cardRect() const {
    const QRectF card = QRectF(rect()).adjusted(3, 3, -3, -3);
    const QPointF centre = card.center();
    const QSizeF size = card.size() * cardScale_;
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(),
            size.height()};
}

QRegion DropZoneCard::dashRing() const {
    const QRectF outer = cardRect().adjusted(-dashReach, -dashReach, dashReach, dashReach);
    // Straight edges as thin strips; each rounded corner as its square.
    const double edge = 2 * dashReach;
    // At scale 1 this is 16 + 4.5 = 20.5: the reach outside the edge, the corner's radius and the
    // same reach beyond the end of the arc.
    const double corner = cornerRadius * cardScale_ + edge;
    QRegion ring;
    for (const QRectF& part :
         {QRectF(outer.left(), outer.top(), outer.width(), edge),
          QRectF(outer.left(), outer.bottom() - edge, outer.width(), edge),
          QRectF(outer.left(), outer.top(), edge, outer.height()),
          QRectF(outer.right() - edge, outer.top(), edge, outer.height()),
          QRectF(outer.left(), outer.top(), corner, corner),
          QRectF(outer.right() - corner, outer.top(), corner, corner),
          QRectF(outer.left(), outer.bottom() - corner, corner, corner),
          QRectF(outer.right() - corner, outer.bottom() - corner, corner, corner)}) {
        // Rounding outwards takes in pixels that a part covers partly, which would otherwise keep
        // traces of old dashes.
        ring += part.toAlignedRect();
    }
    return ring & rect();
}

// The constructor starts no loop; showing the card does.
void DropZoneCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the taskbar shows its widgets again: the
    // dashes go on where they were rather than starting over.
    if (!event->spontaneous()) updateDashAnimation();
}

void DropZoneCard::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void DropZoneCard::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

void DropZoneCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre, so the coordinates below are those of the card at its normal size.
    painter.translate(centre);
    painter.scale(cardScale_, cardScale_);
    painter.translate(-centre);
    const QRectF card = QRectF(rect()).adjusted(3, 3, -3, -3);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape, WelcomeViewContext::faded(Qt::white, hovering_ ? 0.07 : 0.04));
    QPen dashes(borderColor(), 1.5);
    // Qt measures dashes in pen widths.
    dashes.setDashPattern({8 / 1.5, 5 / 1.5});
    // The offset is in pen widths too, hence the division; the minus sign moves the pattern
    // forward along the outline as the phase grows.
    dashes.setDashOffset(-dashPhase_.value() / 1.5);
    dashes.setMiterLimit(10);
    painter.strokePath(shape, dashes);

    const bool dragOver = context_.model->isDragOver();
    QFont hint = font();
    setDesignSize(hint, 13);
    hint.setWeight(QFont::Medium);
    const QFontMetricsF metrics(hint);
    const double symbolSide = 32;
    const double textHeight = metrics.height() + 4;
    // Centres symbol, gap and text as one block. With a text height of 20 the block is 64 high and
    // starts at 55 - 32 = 23: the symbol ends at 55 and the text runs from 67 to 87.
    const double top = card.center().y() - (symbolSide + 12 + textHeight) / 2;
    const QRectF symbolBox(card.center().x() - symbolSide / 2, top, symbolSide, symbolSide);
    const QRectF textBox(card.left(), symbolBox.bottom() + 12, card.width(), textHeight);
    // A step of the dashes repaints only the ring they run round.
    const double textWidth = metrics.horizontalAdvance(hintText()) + 2;
    // Follows the symbol as it grows, 32 × 1.15 + 2 = 38.8 at the full drag size, and doesn't fall
    // below its normal size.
    const double grownSide = symbolSide * std::max(iconScale_, 1.0) + 2;
    const QRectF drawn =
        QRectF(textBox.center().x() - textWidth / 2, textBox.top(), textWidth, textHeight)
            .united(QRectF(symbolBox.center().x() - grownSide / 2,
                           symbolBox.center().y() - grownSide / 2, grownSide, grownSide));
    // The event's region is in widget coordinates, so the box is mapped through the hover scale
    // first. This return must come after the dashes are stroked, since they are what such a
    // repaint is for.
    if (!event->region().intersects(painter.transform().mapRect(drawn).toAlignedRect())) return;
    painter.save();
    painter.translate(symbolBox.center());
    painter.scale(iconScale_, iconScale_);
    painter.translate(-symbolBox.center());
    BarSymbolPainter::paint(
        painter, symbolBox, symbol(), 28,
        dragOver ? WelcomeViewContext::accent(*this) : WelcomeViewContext::faded(Qt::white, 0.5));
    // Ends the symbol's own scaling, which the text must not share.
    painter.restore();
    painter.setFont(hint);
    // The fade multiplies the colour's own opacity: halfway through during a drag it is 0.9 × 0.5
    // = 0.45.
    painter.setPen(WelcomeViewContext::faded(Qt::white, (dragOver ? 0.9 : 0.45) * textOpacity_));
    painter.drawText(textBox, Qt::AlignCenter, hintText());
}

}  // namespace mirl
