/*
 * Carries mouse events into the drag arithmetic and its results back to the widget. Qt measures y
 * downwards from the top and the arithmetic upwards from the bottom, so positions are flipped on
 * the way in and again on the way out. A press records the grab, moves shift the bar, and the
 * release saves its place as fractions that placeFromPreferences() can apply to another window
 * size.
 */
#include "controls/control_bar_view.h"

#include <QMouseEvent>

#include "platform/defaults/value.h"
#include "preferences/preference.h"

namespace mirl {

ControlBarView::ControlBarView(QWidget* parent) : QFrame(parent) {
    setObjectName("controlBarFloating");
    // The selector names this object, so child widgets do not take on the panel's background.
    setStyleSheet("#controlBarFloating { background: rgba(30, 30, 34, 210); border-radius: 6px; }");
}

ControlBarDrag::Size ControlBarView::contentSize() const {
    const QWidget* content = parentWidget();
    return content ? ControlBarDrag::Size{double(content->width()), double(content->height())}
                   : ControlBarDrag::Size{};
}

ControlBarDrag::Size ControlBarView::barSize() const { return {double(width()), double(height())}; }

ControlBarDrag::Point ControlBarView::pointerOf(QMouseEvent* event) const {
    // Taken in the parent's coordinates, since the bar moves under the pointer and its own
    // coordinates move along.
    const QPointF inParent = mapToParent(event->position());
    return {inParent.x(), contentSize().height - inParent.y()};
}

void ControlBarView::moveToOrigin(ControlBarDrag::Point origin) {
    // The top edge is what remains above the bar: content 600 high, origin at 140 and a bar of 60
    // give 400.
    const double top = contentSize().height - origin.y - height();
    move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(top)));
}

void ControlBarView::placeFromPreferences() {
    if (!parentWidget()) return;
    const ControlBarDrag::Size content = contentSize();
    double centre =
        Preference::doubleValue(Preference::Key::controlBarPositionHorizontal) * content.width;
    // The fraction counts from the leading edge, which is the right one in this direction, so the
    // centre is mirrored to get x.
    if (layoutDirection() == Qt::RightToLeft) centre = content.width - centre;
    const double bottom =
        Preference::doubleValue(Preference::Key::controlBarPositionVertical) * content.height;
    moveToOrigin({centre - width() / 2.0, bottom});
}

void ControlBarView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!parentWidget()) return;
    const ControlBarDrag::Size content = contentSize();
    const ControlBarDrag::Point origin{double(x()), content.height - y() - height()};
    drag_.begin(pointerOf(event), origin, content, barSize());
}

void ControlBarView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (!parentWidget()) return;
    const auto step = drag_.drag(pointerOf(event), contentSize(), barSize(),
                                 Preference::boolValue(Preference::Key::controlBarStickToCenter));
    if (!step) return;
    if (step->tick) ++alignmentTicks_;
    moveToOrigin(step->origin);
}

void ControlBarView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Ends the drag before the parent check, so isDragging() does not stay true on a bar without a
    // parent.
    drag_.end();
    if (!parentWidget()) return;
    const ControlBarDrag::Size content = contentSize();
    // Read from the widget rather than the pointer, so the snapped and clamped place is what gets
    // stored.
    double centre = x() + width() / 2.0;
    if (layoutDirection() == Qt::RightToLeft) centre = content.width - centre;
    const double bottom = content.height - y() - height();
    Preference::set(
        platform::defaults::Value(ControlBarDrag::horizontalFraction(centre, content.width)),
        Preference::Key::controlBarPositionHorizontal);
    Preference::set(
        platform::defaults::Value(ControlBarDrag::verticalFraction(bottom, content.height)),
        Preference::Key::controlBarPositionVertical);
}

}  // namespace mirl
