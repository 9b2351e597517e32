/*
 * Draws a message as a box with one main line and at most one built-in accessory, either a second
 * line or a thin bar. The child widgets are created once and reused: each show() sets their
 * contents and visibility, makes the panel opaque again and refits its size. A caller's own view
 * can be added below them and is managed separately from show().
 */
#include "window/osd_panel.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/ui/plain_text.h"
#include "window/osd_message_text.h"

namespace mirl {

namespace {

QFont monospacedDigits(float size) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Rounded to whole pixels and kept at 1 or more, because Qt rejects a pixel size of 0 or less.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

OSDPanel::OSDPanel(QWidget* parent)
    : QFrame(parent),
      layout_(new QVBoxLayout(this)),
      label_(new QLabel(this)),
      accessoryText_(new QLabel(this)),
      accessoryProgress_(new QProgressBar(this)),
      opacity_(new QGraphicsOpacityEffect(this)) {
    // The #osdPanel rule in the style sheet below finds the panel by this name; without it the
    // background and rounded corners are lost.
    setObjectName("osdPanel");
    showAsPlainText(label_);
    showAsPlainText(accessoryText_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "#osdPanel { background: rgba(30, 30, 30, 200); border-radius: 10px; }"
        "QLabel { color: white; background: transparent; }"
        "QProgressBar { border: none; background: rgba(255, 255, 255, 60); border-radius: 2px; }"
        "QProgressBar::chunk { background: white; border-radius: 2px; }");
    layout_->setContentsMargins(14, 10, 14, 10);
    layout_->setSpacing(6);
    // Ties the panel's size to the layout's size hint, so it grows and shrinks with its contents
    // and cannot be resized by hand.
    layout_->setSizeConstraint(QLayout::SetFixedSize);
    layout_->addWidget(label_);
    layout_->addWidget(accessoryText_);
    layout_->addWidget(accessoryProgress_);
    // QProgressBar counts in integers, so a fraction is shown in thousandths; show() multiplies by
    // the same 1000.
    accessoryProgress_->setRange(0, 1000);
    accessoryProgress_->setTextVisible(false);
    accessoryProgress_->setFixedHeight(4);
    accessoryProgress_->setMinimumWidth(160);
    opacity_->setOpacity(1);
    setGraphicsEffect(opacity_);
    setTextSize(20);
    hide();
}

void OSDPanel::setTextSize(float size) {
    label_->setFont(monospacedDigits(size));
    // Size 20 gives 10, raised to 11; 40 gives 20; 60 gives 30, lowered to 25.
    accessoryText_->setFont(monospacedDigits(std::clamp(size * 0.5f, 11.0f, 25.0f)));
}

void OSDPanel::show(const QString& text, const OSDType& type, const QString& accessoryText) {
    label_->setText(text);
    const bool bar =
        type.kind == OSDType::Kind::progressBar || type.kind == OSDType::Kind::timelineBar;
    const bool line =
        type.kind == OSDType::Kind::detailText || type.kind == OSDType::Kind::timeText;
    // Hidden widgets take no room in the layout, so a text-only message leaves just the main line.
    accessoryText_->setVisible(line);
    accessoryText_->setText(line ? accessoryText : QString());
    accessoryProgress_->setVisible(bar);
    // A time line always runs left to right, whatever the language.
    const bool leftToRight =
        type.kind == OSDType::Kind::timelineBar || type.kind == OSDType::Kind::timeText;
    // The direction is set on each call because the widgets are reused; otherwise a time line's
    // direction would stick to later messages.
    accessoryProgress_->setLayoutDirection(leftToRight ? Qt::LeftToRight : layoutDirection());
    accessoryText_->setLayoutDirection(leftToRight ? Qt::LeftToRight : layoutDirection());
    if (bar) {
        accessoryProgress_->setValue(
            static_cast<int>(std::lround(std::clamp(type.value, 0.0, 1.0) * 1000)));
    }
    // Undoes a lower opacity left by an earlier setOpacity call.
    setOpacity(1);
    // Qualified because this class's three-argument show hides the inherited one.
    QFrame::show();
    raise();
    adjustSize();
}

void OSDPanel::setOpacity(double opacity) { opacity_->setOpacity(opacity); }

double OSDPanel::opacity() const { return opacity_->opacity(); }

// Replaces an earlier view. The layout makes the new one a child of the panel; it must not be null
// and must stay alive until it is removed, as the removal still uses the pointer.
void OSDPanel::setAccessoryView(QWidget* view) {
    removeAccessoryView();
    accessoryView_ = view;
    view->setMinimumWidth(240);
    layout_->addWidget(view);
}

// Does nothing when no view is set. The view is hidden but not deleted, and it stays a child of
// the panel.
void OSDPanel::removeAccessoryView() {
    if (!accessoryView_) return;
    layout_->removeWidget(accessoryView_);
    accessoryView_->hide();
    accessoryView_ = nullptr;
}

}  // namespace mirl
