/*
 * Checks the window arithmetic with hand-computed frames, mostly on one 1440 x 900 screen at the
 * origin. The geometry tests call frameFromGeometry directly, while the video size tests go
 * through decideVideoSizeChange with a request built by change() and altered per case. The rest
 * covers user resizes, scaling, the stored text form, the choice of a screen and the window
 * manager's border. Geometry results are compared with a tolerance where the aspect division
 * leaves a fraction; other frames are compared exactly.
 */
#include "window/window_sizing.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Timing = Preference::ResizeWindowTiming;
using Option = Preference::ResizeWindowOption;

const CGRect kVisible(0, 0, 1440, 900);

// For texts the parser accepts only, as its result is dereferenced at once. Oversized numbers have
// to get through it, because frameFromGeometry is what refuses them.
GeometryDef geometry(const char* text) { return *GeometryDef::parse(text); }

TEST(WindowSizingGeometryTest, PlacesAndSizesTheWindowAsTheOptionAsks) {
    const CGRect window(100, 100, 640, 360);
    struct Case {
        const char* text;
        CGRect expected;
    };
    // The window is 16:9, so a width of 720 brings a height of 405. For "x10" the height 10 is
    // raised to 80, the width becomes 80 * 16 / 9, about 142.2, and centring puts x at (1440 -
    // 142.2) / 2, about 648.9.
    const Case cases[] = {
        // Half the visible width, the height from the aspect, centred.
        {"50%x50%", CGRect(360, 247.5, 720, 405)},
        {"+0+0", CGRect(0, 0, 640, 360)},
        // From the right and top edges to the window's far edges.
        {"-0-0", CGRect(800, 540, 640, 360)},
        {"+10-20", CGRect(10, 520, 640, 360)},
        // A percentage places the centre.
        {"+50%+50%", CGRect(400, 270, 640, 360)},
        // A lone 0 is no width; without a position nothing moves.
        {"0", CGRect(100, 100, 640, 360)},
        // The height wins only without a width, and never below the minimum.
        {"x10", CGRect(648.8888888888889, 410, 142.22222222222223, 80)},
        {"1280", CGRect(80, 90, 1280, 720)},
    };
    for (const Case& c : cases) {
        const auto frame =
            WindowSizing::frameFromGeometry(geometry(c.text), window, std::nullopt, kVisible);
        ASSERT_TRUE(frame) << c.text;
        EXPECT_NEAR(frame->origin.x, c.expected.origin.x, 1e-6) << c.text;
        EXPECT_NEAR(frame->origin.y, c.expected.origin.y, 1e-6) << c.text;
        EXPECT_NEAR(frame->size.width, c.expected.size.width, 1e-6) << c.text;
        EXPECT_NEAR(frame->size.height, c.expected.size.height, 1e-6) << c.text;
    }
}

TEST(WindowSizingGeometryTest, TheVisibleFramesOriginShiftsTheResult) {
    // Both offsets are zero, so the expected origin is exactly that of the visible frame, here a
    // screen to the right with 40 units kept free below.
    const auto frame = WindowSizing::frameFromGeometry(geometry("+0+0"), CGRect(0, 0, 640, 360),
                                                       std::nullopt, CGRect(1440, 40, 1920, 1040));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->origin, (CGPoint{1440, 40}));
}

TEST(WindowSizingGeometryTest, ANumberTooLargeForSixtyFourBitsIsNoGeometry) {
    // The oversized number sits in the width, the height, the x and the y in turn; the others are
    // valid, which shows that one bad number spoils the whole geometry.
    for (const char* text : {"99999999999999999999x100", "100x99999999999999999999%",
                             "+99999999999999999999+0", "+0-99999999999999999999"}) {
        EXPECT_FALSE(WindowSizing::frameFromGeometry(geometry(text), CGRect(0, 0, 640, 360),
                                                     std::nullopt, kVisible))
            << text;
    }
}

// The size in points equals the video size, so the physical resolution step changes nothing unless
// a test sets it. The defaults also leave the initial placement on, so a case about keeping the
// window's centre, here (420, 280), must switch it off.
WindowSizing::VideoSizeChange change(CGSize video) {
    WindowSizing::VideoSizeChange c;
    c.videoSize = video;
    c.videoSizeInPoints = video;
    c.visibleFrame = kVisible;
    c.windowFrame = CGRect(100, 100, 640, 360);
    c.referenceFrame = c.windowFrame;
    return c;
}

TEST(WindowSizingVideoSizeTest, TheFirstFileOfAWindowIsCentredAtItsSize) {
    auto c = change({1280, 720});
    c.justStartedFile = true;
    const auto decision = WindowSizing::decideVideoSizeChange(c);
    EXPECT_TRUE(decision.resized);
    // (1440 - 1280) / 2 = 80 and (900 - 720) / 2 = 90.
    EXPECT_EQ(decision.frame, CGRect(80, 90, 1280, 720));
    EXPECT_EQ(decision.logLines.back(),
              "Centered window in screen: " + decision.frame.description());
}

TEST(WindowSizingVideoSizeTest, OnADoubleDensityScreenTheVideoIsMeasuredInPoints) {
    auto c = change({1920, 1080});
    c.videoSizeInPoints = {960, 540};
    c.justStartedFile = true;
    // Only the size is compared: with physical resolution on, the 960 x 540 points are used and
    // already fit. With it off, 1920 x 1080 is scaled by 0.75 to meet the screen's width.
    EXPECT_EQ(WindowSizing::decideVideoSizeChange(c).frame.size, (CGSize{960, 540}));
    c.usePhysicalResolution = false;
    // Too large for the screen: brought down to its visible frame.
    EXPECT_EQ(WindowSizing::decideVideoSizeChange(c).frame.size, (CGSize{1440, 810}));
}

TEST(WindowSizingVideoSizeTest, TheDecisionTableOfAResize) {
    // Expected frames without initial placement share the window's centre (420, 280), except for
    // the fit screen row. Half size gives 400 x 300 at (420 - 200, 280 - 150) = (220, 130).
    // Fitting the screen makes 4:3 as tall as the 900 available, 1200 wide, and centres it at x =
    // 120.
    struct Case {
        const char* name;
        bool justStarted, justOpened, initial;
        Timing timing;
        Option option;
        CGRect expected;
    };
    // Window at (100, 100, 640, 360); a 4:3 video of 800 x 600.
    const Case cases[] = {
        // A size change during playback always resizes around the centre.
        {"during playback", false, false, false, Timing::never, Option::doubleSize,
         CGRect(20, -20, 800, 600)},
        // A new file with "never" keeps the width and adapts the height.
        {"new file, never", true, false, false, Timing::never, Option::normalSize,
         CGRect(100, 40, 640, 480)},
        {"new file in an open window, only when open", true, false, false, Timing::onlyWhenOpen,
         Option::normalSize, CGRect(100, 40, 640, 480)},
        {"newly opened, only when open", true, true, false, Timing::onlyWhenOpen, Option::halfSize,
         CGRect(220, 130, 400, 300)},
        {"always, one and a half", true, false, false, Timing::always, Option::oneAndHalfSize,
         CGRect(-180, -170, 1200, 900)},
        // Fitting the screen centres in the visible frame.
        {"always, fit screen", true, false, false, Timing::always, Option::fitScreen,
         CGRect(120, 0, 1200, 900)},
        // The first video of a window is placed even with "never".
        {"initial, never", true, false, true, Timing::never, Option::normalSize,
         CGRect(320, 150, 800, 600)},
    };
    for (const Case& k : cases) {
        // A fresh request per row keeps one row's settings from leaking into the next.
        auto c = change({800, 600});
        c.justStartedFile = k.justStarted;
        c.justOpenedFile = k.justOpened;
        c.shouldApplyInitialWindowSize = k.initial;
        c.timing = k.timing;
        c.option = k.option;
        EXPECT_EQ(WindowSizing::decideVideoSizeChange(c).frame, k.expected) << k.name;
    }
}

TEST(WindowSizingVideoSizeTest, TheGeometryOptionPlacesTheFirstVideo) {
    auto c = change({1280, 720});
    c.justStartedFile = true;
    c.geometry = geometry("50%x50%");
    const auto decision = WindowSizing::decideVideoSizeChange(c);
    // The same frame as for the bare geometry above, since the video and the window are both 16:9:
    // half of 1440 is 720, and 720 * 9 / 16 = 405.
    EXPECT_EQ(decision.frame, CGRect(360, 247.5, 720, 405));
    // A geometry that cannot be used centres instead.
    c.geometry = geometry("99999999999999999999x1");
    EXPECT_EQ(WindowSizing::decideVideoSizeChange(c).frame, CGRect(80, 90, 1280, 720));
}

TEST(WindowSizingVideoSizeTest, ATinyVideoGrowsToTheMinimumInItsAspect) {
    auto c = change({40, 10});
    c.justStartedFile = true;
    // The width needs a factor of 3 and the height one of 8; the larger is used so that both reach
    // the minimum: 40 * 8 = 320.
    EXPECT_EQ(WindowSizing::decideVideoSizeChange(c).frame.size, (CGSize{320, 80}));
}

TEST(WindowSizingTest, AResizeBelowTheMinimumGrowsInTheWindowsAspect) {
    const CGSize wide{16, 9};
    // Only the width is too small, yet the proposed height of 200 is dropped as well, because the
    // result is built from the aspect alone.
    const CGSize grown = WindowSizing::sizeForProposedResize({100, 200}, wide);
    EXPECT_NEAR(grown.width, 142.2222, 1e-3);
    EXPECT_EQ(grown.height, 80);
    // A height equal to the minimum counts as too small, so this also takes the path through the
    // aspect; the width of 300 isn't kept.
    EXPECT_EQ(WindowSizing::sizeForProposedResize({300, 80}, wide).height, 80);
    EXPECT_EQ(WindowSizing::sizeForProposedResize({300, 200}, wide), (CGSize{300, 200}));
    EXPECT_EQ(WindowSizing::sizeForProposedResize({10, 10}, std::nullopt), WindowSizing::minSize);
}

TEST(WindowSizingTest, AVideoWithoutWidthHasNoWindowScale) {
    EXPECT_FALSE(WindowSizing::windowScale(640, 0));
    // 640 / 1280 = 0.5, the frame's width over the video's.
    EXPECT_EQ(WindowSizing::windowScale(640, 1280), 0.5);
}

TEST(WindowSizingTest, TheLastPositionRoundTripsAndChoosesItsScreen) {
    // A fraction and a negative coordinate, both of which the text form has to carry unchanged.
    const CGRect frame(1500.5, -20, 800, 450);
    const std::string text = WindowSizing::rectString(frame);
    EXPECT_EQ(text, "{{1500.5, -20.0}, {800.0, 450.0}}");
    EXPECT_EQ(WindowSizing::parseRectString(text), frame);
    EXPECT_EQ(WindowSizing::parseRectString("{{1, 2}, {3, 4}}"), CGRect(1, 2, 3, 4));
    // The last text has the right layout and is refused only because 1e999 overflows to infinity;
    // the one before it lacks a number and fails the pattern.
    for (const char* bad : {"", "garbage", "{{1, 2}, {3}}", "{{1, 2}, {3, 1e999}}"}) {
        EXPECT_FALSE(WindowSizing::parseRectString(bad)) << bad;
    }
    // The second screen reaches down to y = -180, so the point (1500.5, -20) lies on it although
    // it is below the first one.
    const std::vector<CGRect> screens = {CGRect(0, 0, 1440, 900), CGRect(1440, -180, 1920, 1080)};
    EXPECT_EQ(WindowSizing::screenContaining(screens, frame.origin), 1u);
    EXPECT_EQ(WindowSizing::screenContaining(screens, {10, 10}), 0u);
    // Off every screen: none, and the caller falls back to its default.
    EXPECT_FALSE(WindowSizing::screenContaining(screens, {-5000, 0}));
}

TEST(WindowSizingTest, AScaledWindowStaysOnTheScreen) {
    const CGRect window(100, 100, 640, 360);
    // 1280 x 720 around the centre (420, 280) would start at (-220, -80); constraining moves it to
    // the screen's corner without shrinking it.
    EXPECT_EQ(WindowSizing::frameForScale(window, {640, 360}, 2, kVisible),
              CGRect(0, 0, 1280, 720));
    // Too large: the window's shape, as large as the screen allows.
    EXPECT_EQ(WindowSizing::frameForScale(window, {1280, 720}, 2, kVisible).size,
              (CGSize{1440, 810}));
}

TEST(WindowSizingTest, OnlyABorderThePlacementDidNotKnowMovesTheWindow) {
    using Insets = WindowSizing::FrameInsets;
    const Insets border{1, 1, 20, 5};
    const CGRect centred(640, 343, 640, 360);
    // Where the window seems to be while the manager takes it in.
    const CGRect corner(0, 701, 640, 360);
    // The right edge is 1 + 1918 = 1919 and the top edge 5 + 1036 = 1041. A window 360 high
    // starting at 720 ends at 1080, so it is lowered by 39 to 681. The corner frame also crosses
    // the top, so its row passes only because the known border skips the check.
    const CGRect visible(1, 5, 1918, 1036);
    struct Case {
        const char* what;
        CGRect frame;
        std::optional<Insets> placedWith;
        Insets now;
        std::optional<CGRect> expected;
    };
    const Case cases[] = {
        {"the border it was placed knowing, seen mid-way", corner, border, border, std::nullopt},
        {"the border it was placed knowing", centred, border, border, std::nullopt},
        {"placed before the manager said, already inside", centred, Insets{}, border, std::nullopt},
        {"placed before the manager said, running off the top", CGRect(640, 720, 640, 360),
         Insets{}, border, CGRect(640, 681, 640, 360)},
        {"never placed, running off the left", CGRect(-30, 343, 640, 360), std::nullopt, border,
         CGRect(1, 343, 640, 360)},
        {"a larger border than it was placed knowing", CGRect(1200, 343, 720, 405), border,
         Insets{4, 4, 30, 4}, CGRect(1199, 343, 720, 405)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowSizing::frameKeptOnScreen(c.frame, visible, c.placedWith, c.now),
                  c.expected)
            << c.what;
    }
}

}  // namespace
}  // namespace mirl
