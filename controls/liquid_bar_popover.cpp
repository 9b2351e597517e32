#include "controls/liquid_bar_popover.h"

#include <QVBoxLayout>

namespace mirl {

LiquidBarPopover& LiquidBarPopover::shared() {
    static LiquidBarPopover popover;
    return popover;
}

void LiquidBarPopover::toggle(QWidget* anchor, const std::function<QWidget*()>& content) {
    if (isShown() && anchor_ == anchor) {
        close();
        return;
    }
    close();
    auto* popup = new QWidget(anchor->window(), Qt::Popup | Qt::FramelessWindowHint);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // The press that closes the panel must not reach the button under the
    // pointer again, or a click on its own button would reopen it at once.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    popup->setObjectName("liquidBarPopover");
    popup->setStyleSheet(
        "#liquidBarPopover { background: rgba(36, 36, 40, 235); "
        "border: 1px solid rgba(255, 255, 255, 40); border-radius: 8px; } "
        "QLabel, QPushButton { color: white; }");
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = content();
    layout->addWidget(panel);
    popup->adjustSize();
    const QPoint top = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    popup->move(top.x() - popup->width() / 2, top.y() - popup->height() - 4);
    popup_ = popup;
    anchor_ = anchor;
    popup->show();
}

void LiquidBarPopover::close() {
    if (popup_) popup_->close();
    popup_.clear();
    anchor_.clear();
}

}  // namespace mirl
