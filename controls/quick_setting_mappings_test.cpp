/*
 * Pins the slider mappings to worked values: the speed of each tick, the way back from speed to
 * position, the rounding of typed speeds and delays, the two halves of the scale slider and the
 * place of the travelling label.
 */
#include "controls/quick_setting_mappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace mirl {
namespace {

using namespace QuickSettingMappings;

TEST(QuickSettingMappings, TheTwentyFiveTicksGiveTheirRoundedSpeeds) {
    // The index is the slider position. Four ticks double the speed, so 0.25, 0.5, 1, 2, 4, 8 and
    // 16 stand at multiples of four.
    const std::vector<double> speeds{0.25, 0.3,  0.36, 0.43, 0.5,   0.6,   0.71, 0.85, 1,
                                     1.19, 1.42, 1.69, 2,    2.38,  2.83,  3.37, 4,    4.76,
                                     5.66, 6.73, 8,    9.52, 11.32, 13.46, 16};
    ASSERT_EQ(speeds.size(), 25u);
    for (int position = 0; position <= 24; ++position) {
        EXPECT_DOUBLE_EQ(speedForSliderPosition(position), speeds[position]) << position;
    }
    // Compared exactly, as EXPECT_DOUBLE_EQ would let a last-bit error through.
    EXPECT_EQ(speedForSliderPosition(8), 1.0);
}

TEST(QuickSettingMappings, ASpeedMapsBackToItsExactPosition) {
    // 0.3 is the rounded-up speed of position 1, so its exact place lies a little past that tick.
    EXPECT_NEAR(sliderPositionForSpeed(0.3), 1.052, 0.001);
    EXPECT_DOUBLE_EQ(sliderPositionForSpeed(1), 8);
    EXPECT_DOUBLE_EQ(sliderPositionForSpeed(16), 24);
    EXPECT_GT(sliderPositionForSpeed(32), 24);  // not clamped
}

TEST(QuickSettingMappings, TypedSpeedsKeepSixDecimalsRoundingHalvesDown) {
    EXPECT_EQ(constrainSpeed(2.1234567), 2.123457);
    // In millionths this is 2000000.5, a half, which goes down.
    EXPECT_EQ(constrainSpeed(2.0000005), 2.0);
    EXPECT_EQ(constrainSpeed(1), 1.0);
    EXPECT_EQ(constrainSpeed(std::nan("")), 1.0);
    EXPECT_EQ(speedText(2.123457), "2.123457");
    EXPECT_EQ(speedText(16), "16");
}

TEST(QuickSettingMappings, DelaysSnapToTwentiethsAndPrintWithAPoint) {
    EXPECT_DOUBLE_EQ(roundedDelay(0.12), 0.1);
    EXPECT_DOUBLE_EQ(roundedDelay(0.125), 0.15);  // 2.5 twentieths: away from zero
    EXPECT_DOUBLE_EQ(roundedDelay(-0.125), -0.15);
    EXPECT_EQ(delayLabel(0.1), "0.1s");
    EXPECT_EQ(delayLabel(0.05), "0.05s");
    EXPECT_EQ(delayLabel(-1), "-1.0s");
}

TEST(QuickSettingMappings, TheSubtitleScaleSliderDoublesAndHalves) {
    // Pairs of slider value and scale. 0.52 gives 30.4 twentieths, rounded to 30, hence 1.5.
    const std::vector<std::pair<double, double>> toScale{
        {0, -1}, {1, 2}, {-1, -0.5}, {-3, -0.25}, {0.52, 1.5}};
    for (const auto& [u, scale] : toScale) EXPECT_DOUBLE_EQ(subScaleForSlider(u), scale) << u;

    // Pairs of scale and slider value. 0.05 is first raised to 0.1 and 12 lowered to 10, which
    // puts them at the ends, -9 and 9.
    const std::vector<std::pair<double, double>> toSlider{{1, 0},     {2, 1},  {0.5, -1},
                                                          {0.05, -9}, {12, 9}, {0.25, -3}};
    for (const auto& [scale, u] : toSlider) EXPECT_DOUBLE_EQ(sliderForSubScale(scale), u) << scale;
}

TEST(QuickSettingMappings, TheValueLabelFollowsTheKnobSixPointsInFromTheEnds) {
    EXPECT_EQ(indicatorPosition(112, 0, 0, 24), 6);
    EXPECT_EQ(indicatorPosition(112, 24, 0, 24), 106);
    // The label travels 112 - 12 = 100, and half of that plus 6 is 56.
    EXPECT_EQ(indicatorPosition(112, 0, -5, 5), 56);
    EXPECT_EQ(indicatorPosition(112, 3, 3, 3), 6);  // an empty range stays at the start
}

}  // namespace
}  // namespace mirl
