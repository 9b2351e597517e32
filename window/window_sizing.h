#pragma once
// Where and how large a player window should be, in screen coordinates whose
// origin is the bottom-left corner of the primary screen with y growing
// upwards; the Qt layer converts at its edge. Pure functions, no toolkit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/cg_rect.h"
#include "foundation/cg_size.h"
#include "foundation/geometry_def.h"
#include "preferences/preference.h"

namespace mirl {

class WindowSizing {
  public:
    WindowSizing() = delete;

    // The smallest window, and the bound of every resize.
    static constexpr CGSize minSize{120, 80};

    // The frame the geometry option asks for, starting from the window frame
    // (with newSize when given). None when a number does not fit 64 bits.
    static std::optional<CGRect> frameFromGeometry(const GeometryDef& geometry,
                                                   const CGRect& windowFrame,
                                                   std::optional<CGSize> newSize,
                                                   const CGRect& visibleFrame);

    // What a change of the video's display size needs to know.
    struct VideoSizeChange {
        // The video size as the player shows it (rotation applied).
        CGSize videoSize;
        // The video size converted from device pixels to points.
        CGSize videoSizeInPoints;
        bool usePhysicalResolution = true;
        bool justStartedFile = false;
        bool justOpenedFile = false;
        bool shouldApplyInitialWindowSize = true;
        Preference::ResizeWindowTiming timing = Preference::ResizeWindowTiming::onlyWhenOpen;
        Preference::ResizeWindowOption option = Preference::ResizeWindowOption::normalSize;
        CGRect visibleFrame;
        // The windowed frame in full screen, else the window frame.
        CGRect referenceFrame;
        // The frame the geometry option gives for a size, when it gives one.
        std::optional<GeometryDef> geometry;
        CGRect windowFrame;
    };
    struct VideoSizeDecision {
        // Before constraining to the screen.
        CGRect frame;
        bool resized = false;
        std::vector<std::string> logLines;
    };
    static VideoSizeDecision decideVideoSizeChange(const VideoSizeChange& change);

    // The size a user's resize ends at: below the minimum, the window's
    // aspect grown to cover the minimum.
    static CGSize sizeForProposedResize(CGSize proposed, std::optional<CGSize> aspectRatio);

    // The window scale the player is told: none without a video width.
    static std::optional<double> windowScale(double frameWidth, std::int64_t videoWidth);

    // The frame for "video size times scale" on a screen.
    static CGRect frameForScale(const CGRect& windowFrame, CGSize videoSizeInPoints, double scale,
                                const CGRect& visibleFrame);

    // The ratio of a size option: -1 fits the screen.
    static double ratio(Preference::ResizeWindowOption option);

    // "{{x, y}, {w, h}}", the stored form of a frame.
    static std::string rectString(const CGRect& rect);
    static std::optional<CGRect> parseRectString(const std::string& text);

    // The border the window manager draws around a window, in pixels.
    struct FrameInsets {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
        bool operator==(const FrameInsets&) const = default;
    };
    // Where the window moves once the manager says how large a border it
    // draws, so that the border stays on the screen (visibleFrame is the
    // room for the window without it); none when it stays. A border the
    // window was placed knowing (placedWith) is no news: the placement kept
    // it on the screen, and while the manager takes a new window in, the
    // window's own idea of where it is passes through the corner of the
    // screen, so checking it then would move the window there.
    static std::optional<CGRect> frameKeptOnScreen(const CGRect& frame, const CGRect& visibleFrame,
                                                   std::optional<FrameInsets> placedWith,
                                                   const FrameInsets& now);

    // The first screen frame containing the point, by index.
    static std::optional<std::size_t> screenContaining(const std::vector<CGRect>& screenFrames,
                                                       CGPoint point);
};

}  // namespace mirl
