/*
 * Checks the slider arithmetic with a bar of 203 from x 2, which leaves a round 200 points of knob
 * travel, and with plain widths of 200 and 100 for the fill and the notch.
 */
#include "controls/play_slider_geometry.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using namespace PlaySliderGeometry;

TEST(PlaySliderGeometry, TheKnobSitsOnTheBarByValue) {
    // Half of the 200 points of travel plus the bar's start at 2 gives 102.
    EXPECT_EQ(knobX(2, 203, 50, 0, 100), 102);
    EXPECT_EQ(knobX(2, 203, 0, 0, 100), 2);
    EXPECT_EQ(knobX(2, 203, 100, 0, 100), 202);
}

Fill played(double value) {
    Fill fill;
    fill.value = value;
    return fill;
}

TEST(PlaySliderGeometry, TheBarFillsThePlayedPartOrForStreamsTheCachedPart) {
    EXPECT_EQ(filledWidth(200, played(25)), 50);
    Fill stream = played(80);
    stream.isNetwork = true;
    stream.cacheTime = 30;
    stream.duration = 120;
    // The cached quarter wins over the played 80: 200 × 25 / 100 + 2 = 52.
    EXPECT_EQ(filledWidth(200, stream), 52);
    stream.cacheTime = 0;  // nothing cached yet: the played part
    EXPECT_EQ(filledWidth(200, stream), 160);
    // A value beyond the maximum is cut to the range, so the fill stops at the bar's width.
    EXPECT_EQ(filledWidth(200, played(250)), 200);
}

TEST(PlaySliderGeometry, LoopKnobsStayOnTheBar) {
    EXPECT_EQ(constrainLoopKnobX(500, 2, 203), 202);
    EXPECT_EQ(constrainLoopKnobX(-4, 2, 203), 2);
    EXPECT_EQ(constrainLoopKnobX(9, 2, 2), 2);  // a bar narrower than the knob
    // The x is first pulled back to 202, the last position, which maps to the full span.
    EXPECT_EQ(loopKnobValue(500, 2, 203, 100), 100);
    EXPECT_EQ(loopKnobX(50, 2, 203, 100), 102);
}

TEST(PlaySliderGeometry, TheVolumeNotchMarksOneHundredAboveIt) {
    // A scale that ends exactly at 100 has no notch; the limit is exclusive.
    EXPECT_EQ(volumeNotchX(0, 100, 100), std::nullopt);
    EXPECT_EQ(volumeNotchX(0, 100, 200), 50);
}

}  // namespace
}  // namespace mirl
