/*
 * Holds the arithmetic of the preview over a seek bar as pure functions without shared state. A
 * pointer position becomes a fraction, the fraction and the duration become a text, and the sizes
 * of text and thumbnail become two rectangles. The caller measures the text first, as the layout
 * needs its size.
 */
#include "window/seek_preview.h"

#include <algorithm>
#include <cmath>

#include "foundation/video_time.h"

namespace mirl {

double SeekPreview::fractionAt(double x, double barWidth) {
    // A bar 106 wide has a track of 100, so x 53 gives 0.5 and x 2 is clamped to 0. A bar of 6 or
    // less has no track and must not reach the division.
    const double track = barWidth - 2 * knobInset;
    if (track <= 0) return 0;
    return std::clamp((x - knobInset) / track, 0.0, 1.0);
}

std::string SeekPreview::timeText(double fraction, std::optional<double> duration) {
    // Written as a negated comparison so that NaN is caught along with 0 and negative durations.
    if (!duration || !(*duration > 0)) return "--:--:--";
    return VideoTime(fraction * *duration).stringRepresentationWithPrecision(0);
}

std::optional<CGSize> SeekPreview::thumbnailSize(std::int64_t thumbnailWidth, double displayWidth,
                                                 double displayHeight) {
    if (thumbnailWidth <= 0 || !(displayWidth > 0) || !(displayHeight > 0)) return std::nullopt;
    const double width = static_cast<double>(thumbnailWidth);
    // A width of 240 for a 1920 by 1080 video gives a height of 135.
    return CGSize{width, std::round(width / (displayWidth / displayHeight))};
}

bool SeekPreview::canShowThumbnailAbove(Preference::OSCPosition position, double timePreviewTop,
                                        double thumbnailHeight) {
    switch (position) {
        case Preference::OSCPosition::bottom:
            return true;
        case Preference::OSCPosition::top:
            return false;
        case Preference::OSCPosition::floating:
            return timePreviewTop - thumbnailHeight >= 0;
    }
    return false;
}

SeekPreview::Layout SeekPreview::layout(Preference::OSCPosition position, double pointerX,
                                        const CGRect& bar, CGSize timePreviewSize,
                                        CGSize thumbnail) {
    const double lowered = position == Preference::OSCPosition::bottom ? 2 : 0;
    // With a bar at the bottom whose top is at 100 and a text 18 high, this is 100 + 2 - 18 = 84.
    // For a floating bar it is 82, and a thumbnail 135 high would start at -53, so it goes below
    // the bar.
    const double timeTop = bar.origin.y + lowered - timePreviewSize.height;
    Layout result;
    result.timePreview = CGRect(std::round(pointerX - timePreviewSize.width / 2), timeTop,
                                timePreviewSize.width, timePreviewSize.height);
    const double thumbnailTop = canShowThumbnailAbove(position, timeTop, thumbnail.height)
                                    ? timeTop - thumbnail.height
                                    : bar.maxY();
    result.thumbnail = CGRect(std::round(pointerX - thumbnail.width / 2), thumbnailTop,
                              thumbnail.width, thumbnail.height);
    return result;
}

}  // namespace mirl
