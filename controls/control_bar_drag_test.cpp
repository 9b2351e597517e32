/*
 * Checks the drag arithmetic without any window, on a content of 1000 × 600 and a bar of 400 × 60,
 * where the centred left edge is 300.
 */
#include "controls/control_bar_drag.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Point = ControlBarDrag::Point;
using Size = ControlBarDrag::Size;

const Size content{1000, 600};
const Size bar{400, 60};

TEST(ControlBarDrag, CrossingTheCentreTicksOncePerStayAndHoldsTheBarCentred) {
    ControlBarDrag drag;
    drag.begin({100, 100}, {50, 100}, content, bar);  // grabbed 50 points in
    EXPECT_FALSE(drag.isAlignFeedbackSent());
    int ticks = 0;
    std::vector<double> xs;
    // Less the 50 points of the grab these are 250, 297, 302, 303, 330 and 299: the bar enters the
    // zone at 297, leaves it at 330 and enters again at 299, hence two ticks.
    for (double pointer : {300.0, 347.0, 352.0, 353.0, 380.0, 349.0}) {
        const auto step = drag.drag({pointer, 100}, content, bar, true);
        ticks += step->tick;
        xs.push_back(step->origin.x);
    }
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(xs, (std::vector<double>{250, 300, 300, 300, 330, 300}));

    ControlBarDrag loose;
    loose.begin({100, 100}, {50, 100}, content, bar);
    // 351 - 50 = 301 lies inside the zone but stays as it is with snapping off.
    const auto step = loose.drag({351, 100}, content, bar, false);
    EXPECT_FALSE(step->tick);
    EXPECT_EQ(step->origin.x, 301);
}

TEST(ControlBarDrag, TheBarStaysInsideWithItsMargins) {
    ControlBarDrag drag;
    drag.begin({0, 0}, {0, 0}, content, bar);
    EXPECT_EQ(drag.drag({-500, -500}, content, bar, false)->origin.x, 10);
    EXPECT_EQ(drag.drag({-500, -500}, content, bar, false)->origin.y, 0);
    // The far limits are 1000 - 400 = 600 across and 600 - 60 - 25 = 515 up.
    EXPECT_EQ(drag.drag({5000, 5000}, content, bar, false)->origin.x, 600);
    EXPECT_EQ(drag.drag({5000, 5000}, content, bar, false)->origin.y, 515);
    EXPECT_EQ(ControlBarDrag::horizontalFraction(500, 1000), 0.5);
}

TEST(ControlBarDrag, ADragWithoutABeginMovesNothing) {
    ControlBarDrag drag;
    EXPECT_FALSE(drag.drag({1, 1}, content, bar, true).has_value());
}

}  // namespace
}  // namespace mirl
