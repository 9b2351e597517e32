#pragma once
// Where the time and the thumbnail shown over a seek bar go for a pointer
// position, and which second they show. Coordinates are the seek bar's
// container's, y growing downwards. No toolkit.

#include <optional>
#include <string>

#include "foundation/cg_rect.h"
#include "preferences/preference.h"

namespace mirl {

class SeekPreview {
  public:
    SeekPreview() = delete;

    // The knob stops this far inside each end of the bar.
    static constexpr double knobInset = 3;

    // The fraction of the media under the pointer, x in the bar's own
    // coordinates: 0 up to the inset, 1 from the far inset on.
    static double fractionAt(double x, double barWidth);
    // The preview's time text; "--:--:--" without a duration.
    static std::string timeText(double fraction, std::optional<double> duration);
    // thumbnailWidth wide, the video's display aspect high; none for a
    // video without a size.
    static std::optional<CGSize> thumbnailSize(std::int64_t thumbnailWidth, double displayWidth,
                                               double displayHeight);

    struct Layout {
        CGRect timePreview;
        CGRect thumbnail;
    };
    // The time centred over the pointer on the bar's top edge (2 lower for
    // a bar along the bottom), the thumbnail centred over the pointer above
    // the time when there is room, else under the bar.
    static Layout layout(Preference::OSCPosition position, double pointerX, const CGRect& bar,
                         CGSize timePreviewSize, CGSize thumbnail);
    // A bar along the bottom always has room above; one along the top
    // never; a floating one when the thumbnail stays below the container's
    // top edge.
    static bool canShowThumbnailAbove(Preference::OSCPosition position, double timePreviewTop,
                                      double thumbnailHeight);
};

}  // namespace mirl
