/*
 * Pins the number formatting and rounding helpers to exact values, with no shared state between
 * tests. The text helpers are compared as strings, which also tells negative zero from zero, and
 * the rounding helpers are checked where a tie, a sign or a bound decides the result.
 */
#include "foundation/double_extensions.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

TEST(DoubleExtensionsTest, DescriptionIsTheShortestRoundTripText) {
    // Exponent form starts at 1e16 and at 1e-05, while 0.0001 is still written out; whole numbers
    // keep ".0".
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},     {0.5, "0.5"},    {16, "16.0"},   {0.1 + 0.2, "0.30000000000000004"},
        {1e-05, "1e-05"}, {1e16, "1e+16"}, {-2.5, "-2.5"}, {0.0001, "0.0001"},
        {-0.0, "-0.0"}};
    for (const auto& c : cases) EXPECT_EQ(doubleDescription(c.value), c.text) << c.text;
    EXPECT_EQ(doubleDescription(std::nan("")), "nan");
    EXPECT_EQ(doubleDescription(-INFINITY), "-inf");
}

TEST(DoubleExtensionsTest, PrettyFormatRoundsToThreeDecimals) {
    EXPECT_EQ(prettyFormat(2.0004), "2");
    EXPECT_EQ(prettyFormat(2.0006), "2.001");
    EXPECT_EQ(prettyFormat(1.5), "1.5");
    EXPECT_EQ(prettyFormat(1.0 / 3), "0.333");
    // Only a non-empty result is required for a number this large, not its digits.
    EXPECT_FALSE(prettyFormat(1e300).empty());
}

TEST(DoubleExtensionsTest, GroupedTextUpToSixDecimals) {
    EXPECT_EQ(groupedStringUpTo6Decimals(1234.5), "1,234.5");
    EXPECT_EQ(groupedStringUpTo6Decimals(0.000001), "0.000001");
    EXPECT_EQ(groupedStringUpTo6Decimals(3), "3");
    EXPECT_EQ(groupedStringUpTo6Decimals(-1234567.25), "-1,234,567.25");
    EXPECT_EQ(groupedStringUpTo6Decimals(std::nan("")), "NaN");
}

TEST(DoubleExtensionsTest, RoundingAndClamping) {
    // A tie goes to the lower number, so 2.5 gives 2 but -2.5 gives -3.
    EXPECT_EQ(roundedHalfDown(2.5), 2.0);
    EXPECT_EQ(roundedHalfDown(2.51), 3.0);
    EXPECT_EQ(roundedHalfDown(-2.5), -3.0);
    // Expects rounding up, not to nearest: 1.001 becomes 1.01.
    EXPECT_EQ(roundedTo2Decimals(1.001), 1.01);
    EXPECT_EQ(roundedTo2Decimals(0.251), 0.26);
    EXPECT_EQ(unifiedDouble(-0.0), -1.0);
    EXPECT_EQ(unifiedDouble(0.0), 1.0);
    EXPECT_EQ(unifiedDouble(-3), -1.0);
    // The upper bound is excluded, so 100 becomes the largest double below it.
    EXPECT_EQ(clampedHalfOpen(100, 0, 100), std::nextafter(100.0, 0.0));
    EXPECT_EQ(clampedHalfOpen(-1, 0, 100), 0);
    EXPECT_EQ(clampedHalfOpen(50, 0, 100), 50);
    EXPECT_EQ(clamped(7, 0, 5), 5);
    EXPECT_EQ(clamped(-7, 0, 5), 0);
}

}  // namespace
}  // namespace mirl
