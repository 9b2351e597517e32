/*
 * Checks display, parsing and comparison of times through tables of examples and single values at
 * the edges. Expected values show which way each operation rounds: whole-second display takes a
 * half down, and comparison cuts to milliseconds.
 */
#include "foundation/video_time.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mirl {
namespace {

TEST(VideoTimeTest, DisplayTextWithoutDecimals) {
    // 59.5 and 59.6 lie on either side of the rounding step, and the last entry falls in the same
    // millisecond as 999 hours.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00"},        {59.5, "00:59"},  {59.6, "01:00"},      {65, "01:05"},
                 {599, "09:59"},      {600, "10:00"},   {3600, "1:00:00"},    {3725, "1:02:05"},
                 {36000, "10:00:00"}, {3596400, "End"}, {3596400.0004, "End"}};
    for (const auto& c : cases) {
        EXPECT_EQ(VideoTime(c.seconds).stringRepresentation(), c.text) << c.seconds;
    }
}

TEST(VideoTimeTest, DisplayTextWithDecimals) {
    EXPECT_EQ(VideoTime(65.25).stringRepresentationWithPrecision(2), "01:05.25");
    EXPECT_EQ(VideoTime(65.25).stringRepresentationWithPrecision(3), "01:05.250");
    // The minutes come from the truncated seconds, the decimals are rounded.
    EXPECT_EQ(VideoTime(59.96).stringRepresentationWithPrecision(1), "00:60.0");
    EXPECT_EQ(VideoTime(3725.5).stringRepresentationWithPrecision(1), "1:02:05.5");
    // Four decimals are outside the supported 1 to 3, so whole seconds are shown and the half goes
    // down.
    EXPECT_EQ(VideoTime(59.5).stringRepresentationWithPrecision(4), "00:59");
    for (unsigned p = 0; p < 6; ++p) {
        EXPECT_EQ(VideoTime::infinite.stringRepresentationWithPrecision(p), "End");
    }
}

TEST(VideoTimeTest, ParsesTypedTimes) {
    // A sign belongs to its own piece: "-1:30" is -60 + 30 = -30. In the last entry the hours
    // times 3600 exceed 64 bits, so nothing is parsed.
    struct Case {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {{"90", 90},         {"1:30", 90},
                 {"1:00:00", 3600},  {"1:2:3:4", 7384},
                 {"x:30", 30},       {"1:x", 60},
                 {"1.5", 1.5},       {"1::30", 90},
                 {":30:", 30},       {"abc", std::nullopt},
                 {"", std::nullopt}, {":", std::nullopt},
                 {"-1:30", -30},     {"9223372036854775807:0:0", std::nullopt}};
    for (const auto& c : cases) {
        auto parsed = VideoTime::parse(c.text);
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            EXPECT_DOUBLE_EQ(parsed->second, *c.seconds) << c.text;
        }
    }
}

TEST(VideoTimeTest, ComparesWholeMilliseconds) {
    EXPECT_EQ(VideoTime(1.0004), VideoTime(1.0001));
    // -0.5 and 0.4 milliseconds both truncate to 0, so times on either side of zero can be equal.
    EXPECT_EQ(VideoTime(-0.0005), VideoTime(0.0004));
    EXPECT_LT(VideoTime(1.0), VideoTime(1.002));
    // The first time has more seconds, but both are 1000 milliseconds, so "less or equal" holds.
    EXPECT_LE(VideoTime(1.0004), VideoTime(1.0001));
    EXPECT_GT(VideoTime(2), VideoTime(1));
    EXPECT_GE(VideoTime(2), VideoTime(2));
    // 3600 + 120 + 3.5 seconds.
    EXPECT_EQ(VideoTime(1, 2, 3.5).second, 3723.5);
    EXPECT_EQ((VideoTime(10) * 1.5).second, 15);
    EXPECT_EQ(std::optional<VideoTime>(VideoTime(3)) / std::optional<VideoTime>(VideoTime(6)), 0.5);
    EXPECT_EQ(std::optional<VideoTime>() / std::optional<VideoTime>(VideoTime(6)), std::nullopt);
}

TEST(VideoTimeTest, ValuesOutsideTheLimitsDoNotEndTheProgram) {
    VideoTime huge(1e300);
    VideoTime notANumber(std::nan(""));
    // These two check just that some text comes back, not what it says.
    EXPECT_FALSE(huge.stringRepresentation().empty());
    EXPECT_FALSE(notANumber.stringRepresentationWithPrecision(2).empty());
    // The two values clamp to opposite ends of the 64-bit range, which keeps their order.
    EXPECT_TRUE(VideoTime(-1e300) < huge);
}

}  // namespace
}  // namespace mirl
