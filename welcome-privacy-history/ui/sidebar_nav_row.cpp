/*
 * Paints a sidebar action row from the outside in: hover tint, symbol, optional shortcut box, then
 * the title in the width that remains. Clicking is left to QAbstractButton, while the enter and
 * leave events keep a flag that selects the colours. The same insets and title font size serve
 * both sizeHint and paintEvent, so they have to change together.
 */
#include "welcome-privacy-history/ui/sidebar_nav_row.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

#include "foundation/ui/bar_symbol_painter.h"
#include "welcome-privacy-history/ui/welcome_text.h"
#include "welcome-privacy-history/ui/welcome_view_context.h"

namespace mirl {
namespace {

// The button's own inset in the sidebar and the label's inset on its tint.
constexpr int outerInsetX = 10;
constexpr int outerInsetY = 1;
constexpr int innerInsetX = 12;
constexpr int innerInsetY = 7;

// Takes the font by value, so the widget's own font keeps its size and weight.
QFont sized(QFont font, double points, QFont::Weight weight = QFont::Normal) {
    setDesignSize(font, points);
    font.setWeight(weight);
    return font;
}

}  // namespace

SidebarNavRow::SidebarNavRow(std::string icon, const std::string& title,
                             std::optional<std::string> shortcut, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), shortcut_(std::move(shortcut)) {
    setText(QString::fromStdString(title));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    // Neither Tab nor a click moves the keyboard focus to the row.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

QSize SidebarNavRow::sizeHint() const {
    const int textHeight = QFontMetrics(sized(font(), 13)).height();
    // The text height plus both insets above and below: a height of 16 gives 16 + 2 * (7 + 1) =
    // 32.
    return {240, textHeight + 2 * (innerInsetY + outerInsetY)};
}

void SidebarNavRow::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarNavRow::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarNavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = WelcomeViewContext::accent(*this);
    const QColor primary = palette().color(QPalette::WindowText);
    const QRectF tint =
        QRectF(rect()).adjusted(outerInsetX, outerInsetY, -outerInsetX, -outerInsetY);
    if (hovering_) {
        QPainterPath shape;
        shape.addRoundedRect(tint, 7, 7);
        painter.fillPath(shape, WelcomeViewContext::faded(accent, 0.12));
    }
    // In a row 240 wide the label runs from 10 + 12 = 22 to 218.
    const QRectF label = tint.adjusted(innerInsetX, innerInsetY, -innerInsetX, -innerInsetY);
    const QRectF iconBox(label.left(), label.top(), 20, label.height());
    BarSymbolPainter::paint(painter, iconBox, icon_, 12,
                            hovering_ ? accent : WelcomeViewContext::faded(primary, 0.8));
    // The title's right limit, which moves left when there is a shortcut box.
    double right = label.right();
    if (shortcut_) {
        const QFont font = sized(this->font(), 10, QFont::Medium);
        const QString keys = QString::fromStdString(*shortcut_);
        const QFontMetricsF metrics(font);
        // Right-aligned, with 5 pixels beside the text and 2 above and below. Keys 30 wide give a
        // box from 178 to 218 in a 240-wide row.
        const QRectF box(right - metrics.horizontalAdvance(keys) - 10,
                         label.center().y() - metrics.height() / 2 - 2,
                         metrics.horizontalAdvance(keys) + 10, metrics.height() + 4);
        QPainterPath shape;
        shape.addRoundedRect(box, 4, 4);
        painter.fillPath(shape, WelcomeViewContext::faded(primary, 0.04));
        painter.setFont(font);
        painter.setPen(WelcomeViewContext::faded(palette().color(QPalette::PlaceholderText), 0.6));
        painter.drawText(box, Qt::AlignCenter, keys);
        right = box.left() - 10;
    }
    painter.setFont(sized(font(), 13));
    painter.setPen(primary);
    // The title starts at 22 + 20 + 10 = 52. It may run to 218 without a shortcut, or to 168 with
    // the 40-wide box above.
    const QRectF titleBox(iconBox.right() + 10, label.top(), right - iconBox.right() - 10,
                          label.height());
    painter.drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace mirl
