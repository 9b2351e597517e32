/*
 * Checks the size, rectangle and point arithmetic with hand-computable numbers. Most results are
 * compared exactly, since the inputs are chosen to give values a double can hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/cg_point.h"
#include "foundation/cg_rect.h"
#include "foundation/cg_size.h"

namespace mirl {
namespace {

TEST(GeometryTest, ShrinkAndGrowKeepTheTargetAspect) {
    CGSize screen{1920, 1080};
    // The square target is narrower than the screen, so shrinking keeps the height and growing
    // keeps the width.
    EXPECT_EQ(screen.shrink({100, 100}), (CGSize{1080, 1080}));
    EXPECT_EQ(screen.grow({100, 100}), (CGSize{1920, 1920}));
    // A zero side in the target leaves the size unchanged.
    EXPECT_EQ(screen.shrink({0, 100}), screen);
    EXPECT_EQ(screen.grow({100, 0}), screen);
}

TEST(GeometryTest, MinimumAndMaximumWithTheSameAspect) {
    CGSize minimum{300, 200};
    CGSize grown = minimum.satisfyMinSizeWithSameAspectRatio({160, 90});
    // 200 * 160 / 90 has no exact value, hence the tolerance.
    EXPECT_NEAR(grown.width, 355.5555, 1e-3);
    EXPECT_EQ(grown.height, 200);
    EXPECT_EQ(minimum.satisfyMinSizeWithSameAspectRatio({400, 300}), (CGSize{400, 300}));

    CGSize maximum{1000, 500};
    EXPECT_EQ(maximum.satisfyMaxSizeWithSameAspectRatio({800, 400}), (CGSize{800, 400}));
    // 2000x2000 exceeds the 1000x500 maximum; its aspect of 1 fitted inside gives 500x500.
    EXPECT_EQ(maximum.satisfyMaxSizeWithSameAspectRatio({2000, 2000}), (CGSize{500, 500}));
}

TEST(GeometryTest, CropAndCropRectRoundToWholePoints) {
    EXPECT_EQ((CGSize{1000, 1000}).crop(1.5), (CGSize{1000, 667}));
    EXPECT_EQ((CGSize{1000, 1000}).crop(0.5), (CGSize{500, 1000}));
    EXPECT_EQ((CGSize{1000, 1000}).getCropRect(1.5), CGRect(0, 167, 1000, 667));
    // The spare 200 by 100 is halved and added to the container's origin: 10 + 100 and 10 + 50.
    EXPECT_EQ((CGSize{100, 50}).centeredRect(CGRect(10, 10, 300, 150)), CGRect(110, 60, 100, 50));
}

TEST(GeometryTest, RectanglesResizeAroundTheirCentreAndStayInside) {
    EXPECT_EQ(CGRect(100, 100, 200, 100).centeredResize({400, 200}), CGRect(0, 50, 400, 200));
    CGRect screen(0, 0, 1440, 900);
    // The left edge moves from -50 to 0; the bottom would be at 1100, so y becomes 900 - 300.
    EXPECT_EQ(CGRect(-50, 800, 400, 300).constrain(screen), CGRect(0, 600, 400, 300));
    EXPECT_EQ(CGRect(1300, -20, 400, 300).constrain(screen), CGRect(1040, 0, 400, 300));
    // Too big: shrunk with its aspect kept, then placed inside.
    CGRect shrunk = CGRect(100, 100, 2880, 900).constrain(screen);
    // The aspect 3.2 at the full width of 1440 gives a height of 450. Then x falls to 0, since 100
    // + 1440 is too wide, while y can stay at 100.
    EXPECT_EQ(shrunk.size, (CGSize{1440, 450}));
    EXPECT_EQ(shrunk.origin, (CGPoint{0, 100}));
    EXPECT_EQ(CGRect(0, 0, 1512, 982).description(), "(0.0, 0.0, 1512.0, 982.0)");
}

TEST(GeometryTest, PointsAndIntegerSides) {
    CGRect box(0, 0, 10, 20);
    EXPECT_EQ((CGPoint{-5, 25}).constrained(box), (CGPoint{0, 20}));
    EXPECT_EQ((CGPoint{5, 5}).constrained(box), (CGPoint{5, 5}));
    EXPECT_EQ((CGPoint{0, 0}).distance({3, 4}), 5);
    EXPECT_EQ((CGSize{10.9, -3.7}).widthInt(), 10);
    // Truncation goes towards zero, so -3.7 gives -3 and not -4.
    EXPECT_EQ((CGSize{10.9, -3.7}).heightInt(), -3);
    EXPECT_EQ((CGSize{std::nan(""), INFINITY}).widthInt(), 0);
    EXPECT_EQ((CGSize{1, 2}).multiply(3), (CGSize{3, 6}));
}

}  // namespace
}  // namespace mirl
