/*
 * Stores the look of one bar button and paints it from those stored fields. A restyle arrives
 * through applyState, which spreads a LiquidButtonState over the setters; the setters for painted
 * values schedule a repaint only when their value changes. paintEvent layers the result: the
 * selection chip first, the symbol over it, the focus ring last. Pointer entry and exit feed the
 * same path through hovering_.
 */
#include "controls/liquid_icon_button.h"

#include <QPainter>
#include <algorithm>

#include "foundation/ui/bar_symbol_painter.h"

namespace mirl {
namespace {

// Black or white, whichever reads better on the colour.
QColor contrastingLabelColor(const QColor& background) {
    // The weights sum to 1, so the result runs from 0 to 1. Pure yellow gives 0.299 + 0.587 =
    // 0.886 and takes black; pure blue gives 0.114 and takes white.
    const double luminance =
        0.299 * background.redF() + 0.587 * background.greenF() + 0.114 * background.blueF();
    return luminance > 0.6 ? Qt::black : Qt::white;
}

}  // namespace

LiquidIconButton::LiquidIconButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    // The Tab key can focus the button but a click cannot, so clicking leaves the keyboard focus
    // where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
}

LiquidIconButton::~LiquidIconButton() = default;

void LiquidIconButton::setSymbol(const std::string& symbol) {
    if (symbol == symbol_) return;
    symbol_ = symbol;
    update();
}

void LiquidIconButton::setPointSize(double pointSize) {
    if (pointSize == pointSize_) return;
    pointSize_ = pointSize;
    update();
}

void LiquidIconButton::setLabel(const std::string& label) {
    const QString text = QString::fromStdString(label);
    if (toolTip() != text) setToolTip(text);
    if (accessibleName() != text) setAccessibleName(text);
}

void LiquidIconButton::setSelectedStyle(bool selected) {
    if (selected == isSelectedStyle_) return;
    isSelectedStyle_ = selected;
    update();
}

void LiquidIconButton::setSelectionEnabled(bool enabled) {
    if (enabled == isSelectionEnabled_) return;
    isSelectionEnabled_ = enabled;
    update();
}

QRectF LiquidIconButton::chipRect() const {
    if (!isSelectedStyle_) return {};
    // A 40 × 30 button gets a side of 26 at (7, 2); a 20 × 24 one gets a side of 20 at (0, 2).
    const double side = std::min({double(width()), double(height()), 26.0});
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

void LiquidIconButton::setToggleValue(std::optional<bool> selected) {
    const auto value = LiquidButtonState::accessibilityValue(selected);
    const QString text = value ? QString::fromStdString(*value) : QString();
    if (accessibleDescription() != text) setAccessibleDescription(text);
}

// The enabled flag goes two ways: to the widget, which governs clicks and the symbol's tint, and
// to the chip's alpha. A toggle that is off and a button that is no toggle look alike, since both
// give no chip; only the accessible description tells them apart ("Off" against empty).
void LiquidIconButton::applyState(const LiquidButtonState& state) {
    setEnabled(state.enabled);
    setLabel(state.label);
    setSymbol(state.icon);
    setToggleValue(state.selected);
    setVisible(!state.hidden);
    setSelectionEnabled(state.enabled);
    setSelectedStyle(state.selected.value_or(false));
}

// Being pressed counts whatever hoverBrightens_ says; that flag gates the pointer's part alone.
bool LiquidIconButton::isHighlighted() const { return isDown() || (hoverBrightens_ && hovering_); }

double LiquidIconButton::tintAlpha() const {
    return LiquidButtonState::tintAlpha(
        isEnabled(), isSelectedStyle_ ? std::optional(true) : std::nullopt, isHighlighted());
}

void LiquidIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    QColor tint = Qt::white;
    if (isSelectedStyle_) {
        QColor chip = accent;
        chip.setAlphaF(float(chipAlpha()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(chip);
        painter.drawRoundedRect(chipRect(), 7, 7);
        // The symbol's colour is picked from the opaque accent, so it stays the same when a
        // disabled selection fades the chip to 0.45.
        tint = contrastingLabelColor(accent);
    }
    tint.setAlphaF(float(tintAlpha()));
    BarSymbolPainter::paint(painter, rect(), symbol_, pointSize_, tint, isSelectedStyle_);
    if (hasFocus()) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles the outline by 0.75 on each side, so pulling the rectangle in by 1
        // keeps the ring inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

void LiquidIconButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LiquidIconButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace mirl
