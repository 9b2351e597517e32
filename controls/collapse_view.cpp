/*
 * Stacks the trigger above the content in a margin-free column and flips the content's visibility
 * on each click. The fold state lives in folded_, which the constructor settles before it first
 * shows or hides the content.
 */
#include "controls/collapse_view.h"

#include <QAbstractButton>
#include <QVBoxLayout>

#include "foundation/logger.h"

namespace mirl {

CollapseView::CollapseView(QAbstractButton* trigger, QWidget* content, QWidget* parent)
    : QWidget(parent), trigger_(trigger), content_(content) {
    if (!trigger_ || !content_) Logger::fatal("FoldableView is not set up correctly.");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(trigger_);
    layout->addWidget(content_);
    // A trigger that cannot be checked has no state to read, so the content starts folded.
    if (trigger_->isCheckable()) folded_ = !trigger_->isChecked();
    updateContentView();
    QObject::connect(trigger_, &QAbstractButton::clicked, this, [this] { triggerAction(); });
}

void CollapseView::triggerAction() {
    folded_ = !folded_;
    updateContentView();
}

void CollapseView::updateContentView() { content_->setVisible(!folded_); }

}  // namespace mirl
