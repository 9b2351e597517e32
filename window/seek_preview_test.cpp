/*
 * Checks the arithmetic behind the seek bar's hover preview: pointer to fraction, fraction to time
 * text, video size to thumbnail size, and the placement of time and thumbnail around the bar. The
 * tests pass plain numbers, so they need no widget or player. In the rectangles y grows downwards,
 * so above the bar means a smaller y.
 */
#include "window/seek_preview.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Position = Preference::OSCPosition;

// An inset of 3 at each end is left out: 103 in a width of 206 gives (103 - 3) / (206 - 6) = 0.5.
// Positions past either end are clamped to 0 or 1.
TEST(SeekPreviewTest, TheKnobInsetMapsTheBarsEndsToStartAndEnd) {
    EXPECT_DOUBLE_EQ(SeekPreview::fractionAt(3, 206), 0);
    EXPECT_DOUBLE_EQ(SeekPreview::fractionAt(-40, 206), 0);
    EXPECT_DOUBLE_EQ(SeekPreview::fractionAt(103, 206), 0.5);
    EXPECT_DOUBLE_EQ(SeekPreview::fractionAt(206, 206), 1);
    // A bar no wider than its insets.
    EXPECT_DOUBLE_EQ(SeekPreview::fractionAt(3, 6), 0);
}

TEST(SeekPreviewTest, TheTimeNeedsADuration) {
    EXPECT_EQ(SeekPreview::timeText(0.5, 7200), "1:00:00");
    EXPECT_EQ(SeekPreview::timeText(0.25, 100), "00:25");
    EXPECT_EQ(SeekPreview::timeText(0.5, std::nullopt), "--:--:--");
    EXPECT_EQ(SeekPreview::timeText(0.5, 0), "--:--:--");
}

// The given width is kept and the height rounded: 120 * 1080 / 1920 = 67.5 becomes 68.
TEST(SeekPreviewTest, TheThumbnailTakesTheVideosAspect) {
    EXPECT_EQ(SeekPreview::thumbnailSize(120, 1920, 1080), (CGSize{120, 68}));
    EXPECT_EQ(SeekPreview::thumbnailSize(120, 1080, 1920), (CGSize{120, 213}));
    EXPECT_EQ(SeekPreview::thumbnailSize(120, 0, 1080), std::nullopt);
    EXPECT_EQ(SeekPreview::thumbnailSize(0, 1920, 1080), std::nullopt);
}

TEST(SeekPreviewTest, TheThumbnailGoesAboveTheTimeWhereThereIsRoom) {
    const CGRect bar(100, 300, 400, 20);
    const CGSize time{60, 18};
    const CGSize thumbnail{120, 68};
    // Along the bottom: above, the time 2 lower over the bar's edge.
    auto laidOut = SeekPreview::layout(Position::bottom, 250, bar, time, thumbnail);
    // The pointer's 250 is in the same coordinates as the bar, and both boxes are centred on it:
    // 250 - 60 / 2 = 220 and 250 - 120 / 2 = 190.
    EXPECT_EQ(laidOut.timePreview, CGRect(220, 284, 60, 18));
    EXPECT_EQ(laidOut.thumbnail, CGRect(190, 216, 120, 68));
    // Along the top: always under the bar.
    laidOut = SeekPreview::layout(Position::top, 250, bar, time, thumbnail);
    EXPECT_EQ(laidOut.timePreview, CGRect(220, 282, 60, 18));
    EXPECT_EQ(laidOut.thumbnail, CGRect(190, 320, 120, 68));
    // Floating near the top of a short window: no room above.
    const CGRect high(100, 50, 400, 20);
    laidOut = SeekPreview::layout(Position::floating, 250, high, time, thumbnail);
    // The time would begin at 50 - 18 = 32, less than the thumbnail's height of 68, so the
    // thumbnail goes to the bar's lower edge, 50 + 20.
    EXPECT_EQ(laidOut.thumbnail.origin.y, 70);
    laidOut = SeekPreview::layout(Position::floating, 250, bar, time, thumbnail);
    EXPECT_EQ(laidOut.thumbnail.origin.y, 282 - 68);
}

}  // namespace
}  // namespace mirl
