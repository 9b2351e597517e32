/*
 * Paints a nearly opaque dark strip and keeps one panel stretched over it. The bar starts hidden,
 * and setting a panel does not show the bar itself.
 */
#include "window/side_bar_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace mirl {

SideBarView::SideBarView(QWidget* parent) : QWidget(parent) { hide(); }

void SideBarView::setPanel(QWidget* panel) {
    panel_ = panel;
    panel->setParent(this);
    panel->setGeometry(rect());
    // Reparenting hides a widget, so the panel must be shown again.
    panel->show();
}

void SideBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(28, 28, 30, 235));
}

void SideBarView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (panel_) panel_->setGeometry(rect());
}

// An accepted event is not passed on to the parent widget.
void SideBarView::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SideBarView::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SideBarView::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SideBarView::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace mirl
