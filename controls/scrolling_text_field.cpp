/*
 * Draws one line of text and slides it left on a 30 ms timer. startScrolling() measures the run
 * and starts the timer, moveText() shifts drawX_ on each tick, and reset() stops the timer and
 * puts the text back at 0. New text, hiding and switched-off animations end a run through the same
 * reset().
 */
#include "controls/scrolling_text_field.h"

#include <QPainter>
#include <algorithm>

#include "foundation/ui/plain_text.h"
#include "preferences/accessibility_preferences.h"

namespace mirl {
namespace {

const QString separator = "    ";
constexpr double step = 1;

}  // namespace

ScrollingTextField::ScrollingTextField(QWidget* parent) : QWidget(parent) {
    timer_.setInterval(30);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { moveText(); });
}

void ScrollingTextField::setText(const QString& text) {
    text_ = text;
    reset();
    updateAccessibilityMetadata();
    updateGeometry();
}

void ScrollingTextField::startScrolling() {
    if (AccessibilityPreferences::animationsDisabled() || text_.isEmpty()) {
        reset();
        return;
    }
    // The separator plus one text is also the distance from the first copy to the second.
    appendedWidth_ = fontMetrics().horizontalAdvance(separator + text_);
    state_ = State::scroll;
    timer_.start();
}

void ScrollingTextField::moveText() {
    if (AccessibilityPreferences::animationsDisabled()) {
        reset();
        return;
    }
    drawX_ -= step;
    // With a width of 120, -120 is still drawn and -121 ends the run.
    if (drawX_ + appendedWidth_ < 0) {
        reset();
        return;
    }
    update();
}

void ScrollingTextField::reset() {
    timer_.stop();
    drawX_ = 0;
    state_ = State::idle;
    update();
}

void ScrollingTextField::updateAccessibilityMetadata() {
    setAccessibleName(text_);
    const bool truncated =
        !text_.isEmpty() && fontMetrics().horizontalAdvance(text_) > std::max(width(), 1);
    setToolTip(truncated ? plainToolTip(text_) : QString());
}

QSize ScrollingTextField::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

void ScrollingTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = state_ == State::scroll ? text_ + separator + text_ : text_;
    // The rectangle is far wider than the widget, so the second copy isn't cut off at its right
    // edge.
    painter.drawText(QRectF(drawX_, 0, 1e6, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

void ScrollingTextField::resizeEvent(QResizeEvent* event) {
    // Whether the text is truncated depends on the width, so the tool tip is worked out again.
    QWidget::resizeEvent(event);
    updateAccessibilityMetadata();
}

void ScrollingTextField::hideEvent(QHideEvent* event) {
    reset();
    QWidget::hideEvent(event);
}

}  // namespace mirl
