/*
 * Builds a translucent panel of three right-aligned text lines and fills it through small setters.
 * The layout sizes the panel to its content, so its owner only has to place it, show it and feed
 * it text. Fading goes through one graphics effect that covers the panel and its labels together.
 */
#include "window/additional_info_view.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <optional>

#include "foundation/ui/plain_text.h"

namespace mirl {

AdditionalInfoView::AdditionalInfoView(QWidget* parent)
    : QFrame(parent),
      clock_(new QLabel(this)),
      title_(new QLabel(this)),
      battery_(new QLabel(this)),
      opacity_(new QGraphicsOpacityEffect(this)) {
    setObjectName("additionalInfo");
    for (QLabel* label : {clock_, title_, battery_}) showAsPlainText(label);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "#additionalInfo { background: rgba(30, 30, 30, 200); border-radius: 10px; }"
        "QLabel { color: white; background: transparent; }");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    // The layout holds the panel at its size hint, so it grows and shrinks with the texts and
    // cannot be resized from outside.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QFont font = clock_->font();
    font.setPixelSize(28);
    clock_->setFont(font);
    font.setPixelSize(12);
    title_->setFont(font);
    battery_->setFont(font);
    for (QLabel* label : {clock_, title_, battery_}) label->setAlignment(Qt::AlignRight);
    // This limit is also the width to which setTitle shortens the text, so changing it here
    // changes both.
    title_->setMaximumWidth(320);
    layout->addWidget(clock_);
    layout->addWidget(title_);
    layout->addWidget(battery_);
    // The battery line takes no room until setBattery receives a charge.
    battery_->hide();
    opacity_->setOpacity(1);
    setGraphicsEffect(opacity_);
    // An explicit hide keeps the panel hidden when its parent is shown; it needs its own show
    // call.
    hide();
}

void AdditionalInfoView::setClock(const QString& time) { clock_->setText(time); }

void AdditionalInfoView::setTitle(const QString& title) {
    // Cutting in the middle keeps both the start and the end of a long title. The measurement uses
    // the label's current font, so a later font change would need the title set again.
    title_->setText(
        title_->fontMetrics().elidedText(title, Qt::ElideMiddle, title_->maximumWidth()));
}

void AdditionalInfoView::setBattery(const std::optional<QString>& charge) {
    if (charge) battery_->setText(*charge);
    battery_->setVisible(charge.has_value());
    adjustSize();
}

void AdditionalInfoView::setOpacity(double opacity) { opacity_->setOpacity(opacity); }

}  // namespace mirl
