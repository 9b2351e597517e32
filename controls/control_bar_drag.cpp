/*
 * Turns pointer positions into bar positions by plain geometry, holding no widget. begin() records
 * where the bar was grabbed, each drag() subtracts that offset, snaps and then clamps, and the
 * fractions describe a resting place independently of the window's size.
 */
#include "controls/control_bar_drag.h"

#include <algorithm>
#include <cmath>

namespace mirl {

void ControlBarDrag::begin(Point pointer, Point barOrigin, Size content, Size bar) {
    offset_ = Point{pointer.x - barOrigin.x, pointer.y - barOrigin.y};
    // A bar grabbed while already centred counts as ticked, so the first small move gives no tick.
    alignFeedbackSent_ = std::abs(barOrigin.x - (content.width - bar.width) / 2) <= snapDistance;
    dragging_ = true;
}

std::optional<ControlBarDrag::Step> ControlBarDrag::drag(Point pointer, Size content, Size bar,
                                                         bool stickToCenter) {
    if (!offset_) return std::nullopt;
    Step step;
    double x = pointer.x - offset_->x;
    double y = pointer.y - offset_->y;
    if (stickToCenter) {
        const double centre = (content.width - bar.width) / 2;
        if (std::abs(x - centre) <= snapDistance) {
            if (!alignFeedbackSent_) {
                step.tick = true;
                alignFeedbackSent_ = true;
            }
            x = centre;
        } else {
            // Leaving the zone arms the tick for the next entry.
            alignFeedbackSent_ = false;
        }
    }
    // max before min: a bar wider than the room stays at the margin.
    x = std::max(10.0, std::min(x, content.width - bar.width));
    // With content 600 high and a bar of 60, y runs from 0 to 515.
    y = std::max(0.0, std::min(y, content.height - bar.height - 25));
    step.origin = Point{x, y};
    return step;
}

double ControlBarDrag::horizontalFraction(double centreFromLeading, double contentWidth) {
    // A content without width gives the middle instead of a division by zero.
    return contentWidth > 0 ? centreFromLeading / contentWidth : 0.5;
}

double ControlBarDrag::verticalFraction(double bottom, double contentHeight) {
    return contentHeight > 0 ? bottom / contentHeight : 0.1;
}

}  // namespace mirl
