/*
 * Plays a whole drag through sent mouse events and follows the bar's place into the preferences
 * and back out at a second window size.
 */
#include "controls/control_bar_view.h"

#include "controls/controls_test_support.h"

namespace mirl::testing {
namespace {

class ControlBarViewTest : public ControlsWidgetTest {};

TEST_F(ControlBarViewTest, ADragEndingCentredStoresTheMiddleAndPlacingReadsItBack) {
    QWidget content;
    content.resize(1000, 600);
    auto* bar = new ControlBarView(&content);
    bar->resize(400, 60);
    bar->move(100, 400);
    press(bar, {10, 10});
    EXPECT_TRUE(bar->isDragging());
    drag(bar, {212, 10});  // the bar's left edge at 302: within 5 of the centre
    EXPECT_EQ(bar->x(), 300);
    EXPECT_EQ(bar->alignmentTicks(), 1);
    release(bar, {0, 0});
    EXPECT_FALSE(bar->isDragging());
    // The centre is 300 + 200 = 500 of 1000, and the bottom 600 - 400 - 60 = 140 of 600.
    EXPECT_DOUBLE_EQ(Preference::doubleValue(Preference::Key::controlBarPositionHorizontal), 0.5);
    EXPECT_NEAR(Preference::doubleValue(Preference::Key::controlBarPositionVertical), 140.0 / 600,
                1e-6);

    content.resize(500, 300);
    bar->placeFromPreferences();
    // 0.5 × 500 - 200 = 50, and 140 / 600 × 300 puts the bar 70 above the bottom.
    EXPECT_EQ(bar->x(), 50);
    EXPECT_EQ(bar->y(), 300 - 70 - 60);
}

}  // namespace
}  // namespace mirl::testing
