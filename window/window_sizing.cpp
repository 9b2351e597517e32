/*
 * Computes window frames as plain arithmetic on rectangles, with no state kept between calls. A
 * change of video size goes through decideVideoSizeChange, which first settles a size (points,
 * size option, screen maximum, minimum) and only then a place for it. That last step may hand the
 * size to frameFromGeometry, whose empty result means falling back to centring. Results are not
 * always inside the screen: only frameForScale and frameKeptOnScreen constrain their frame. The
 * remaining functions store and read back a frame as text and find the screen holding a point.
 */
#include "window/window_sizing.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <regex>

#include "foundation/double_extensions.h"

namespace mirl {

namespace {

std::string sizeText(CGSize size) {
    return "(" + doubleDescription(size.width) + ", " + doubleDescription(size.height) + ")";
}

// A geometry number: digits with an optional "%". None when it does not fit
// a 64-bit integer.
struct GeometryNumber {
    double value = 0;
    bool percent = false;
};

std::optional<GeometryNumber> parseNumber(const std::string& text) {
    GeometryNumber number;
    // The view only drops the "%" without copying, and it stays valid because text outlives it. A
    // lone "%" leaves no digits, which from_chars reports as an error.
    std::string_view digits = text;
    if (!digits.empty() && digits.back() == '%') {
        number.percent = true;
        digits.remove_suffix(1);
    }
    std::int64_t parsed = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
    // from_chars stops at the first character it can't use and still reports success, so the end
    // must be compared too: "12a" would otherwise pass as 12. A value beyond 64 bits comes back as
    // an error.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    number.value = static_cast<double>(parsed);
    return number;
}

// The length a number gives along an extent: a share of it or points.
double length(const GeometryNumber& number, double extent) {
    return number.percent ? number.value * 0.01 * extent : number.value;
}

// The origin along one axis: a percentage places the window's centre, a
// "-" sign measures from the far edge to the window's far edge.
double position(const GeometryNumber& number, const std::string& sign, double extent,
                double windowExtent) {
    // With an extent of 1440 and a window of 640, "+50%" gives 720 - 320 = 400, and "-0" gives
    // 1440 - 0 - 640 = 800. The window's extent must already be the final one, so sizing comes
    // before placing.
    double value = number.percent ? number.value * 0.01 * extent - windowExtent / 2 : number.value;
    if (sign != "+") value = extent - value;
    if (sign == "-") value -= windowExtent;
    return value;
}

CGRect centered(CGSize size, const CGRect& in) {
    return CGRect(in.origin.x + (in.size.width - size.width) / 2,
                  in.origin.y + (in.size.height - size.height) / 2, size.width, size.height);
}

}  // namespace

std::optional<CGRect> WindowSizing::frameFromGeometry(const GeometryDef& geometry,
                                                      const CGRect& windowFrame,
                                                      std::optional<CGSize> newSize,
                                                      const CGRect& visibleFrame) {
    // An absent number is fine and leaves out empty; only a number that is present and can't be
    // parsed makes the whole geometry fail.
    auto number = [](const std::optional<std::string>& text, std::optional<GeometryNumber>& out) {
        if (!text) return true;
        out = parseNumber(*text);
        return out.has_value();
    };
    std::optional<GeometryNumber> w, h, x, y;
    if (!number(geometry.w, w) || !number(geometry.h, h) || !number(geometry.x, x) ||
        !number(geometry.y, y)) {
        return std::nullopt;
    }
    CGRect frame = windowFrame;
    if (newSize) frame.size = *newSize;
    // Taken after newSize is applied and before either side is changed, because the side not asked
    // for is derived from it.
    const double aspect = frame.size.width / frame.size.height;
    bool sized = false;
    // A width makes the height part irrelevant: "50%x50%" on 1440 x 900 with a 16:9 window gives
    // 720 x 405, not 720 x 450. The comparison is with the text "0", so a plain zero falls through
    // to the height.
    if (w && *geometry.w != "0") {
        frame.size.width = std::max(length(*w, visibleFrame.size.width), minSize.width);
        frame.size.height = frame.size.width / aspect;
        sized = true;
    } else if (h && *geometry.h != "0") {
        frame.size.height = std::max(length(*h, visibleFrame.size.height), minSize.height);
        frame.size.width = frame.size.height * aspect;
        sized = true;
    }
    // A number without its sign doesn't place the axis; both are needed.
    const bool placeX = x && geometry.xSign;
    const bool placeY = y && geometry.ySign;
    if (placeX) {
        frame.origin.x = position(*x, *geometry.xSign, visibleFrame.size.width, frame.size.width);
    }
    if (placeY) {
        frame.origin.y = position(*y, *geometry.ySign, visibleFrame.size.height, frame.size.height);
    }
    if (!placeX && !placeY) {
        // The window's origin is already in screen coordinates, so this returns before the visible
        // frame's origin is added below. The size can still differ from the window's when newSize
        // was given.
        if (!sized) return CGRect(windowFrame.origin, frame.size);
        frame.origin = {(visibleFrame.size.width - frame.size.width) / 2,
                        (visibleFrame.size.height - frame.size.height) / 2};
    }
    // Placing and centring above count from the visible frame's own corner; this moves the result
    // to where that frame lies on the desktop.
    frame.origin.x += visibleFrame.origin.x;
    frame.origin.y += visibleFrame.origin.y;
    return frame;
}

// The -1 is a marker and not a factor, so a caller must deal with fitScreen before multiplying, as
// decideVideoSizeChange does. The final return covers values outside the enumeration.
double WindowSizing::ratio(Preference::ResizeWindowOption option) {
    switch (option) {
        case Preference::ResizeWindowOption::fitScreen:
            return -1;
        case Preference::ResizeWindowOption::halfSize:
            return 0.5;
        case Preference::ResizeWindowOption::normalSize:
            return 1;
        case Preference::ResizeWindowOption::oneAndHalfSize:
            return 1.5;
        case Preference::ResizeWindowOption::doubleSize:
            return 2;
    }
    return 1;
}

WindowSizing::VideoSizeDecision WindowSizing::decideVideoSizeChange(const VideoSizeChange& change) {
    using Timing = Preference::ResizeWindowTiming;
    VideoSizeDecision decision;
    auto& log = decision.logLines;
    const CGRect& reference = change.referenceFrame;
    const CGSize visible = change.visibleFrame.size;
    // A size change in the middle of a file always resizes; the timing preference is consulted
    // only when a file has just started, and the initial placement of a window overrides it.
    bool resize = !change.justStartedFile || change.timing == Timing::always ||
                  (change.timing == Timing::onlyWhenOpen && change.justOpenedFile) ||
                  change.shouldApplyInitialWindowSize;
    decision.resized = resize;
    if (!resize) {
        // Keeps the width and the centre: an 800 x 600 video in a window of (100, 100, 640, 360)
        // gets the height 640 / 800 * 600 = 480, hence (100, 40, 640, 480).
        CGSize size{reference.size.width,
                    reference.size.width / change.videoSize.width * change.videoSize.height};
        size = minSize.satisfyMinSizeWithSameAspectRatio(size);
        decision.frame = reference.centeredResize(size);
        log.push_back("Adjusted height of window preserving width: " +
                      decision.frame.description());
        return decision;
    }
    log.push_back("Need to resize window");
    CGSize size = change.videoSize;
    if (change.usePhysicalResolution && change.videoSizeInPoints != size) {
        log.push_back("Adjusted size from " + sizeText(size) + " to " +
                      sizeText(change.videoSizeInPoints) +
                      " based on physical resolution of display");
        size = change.videoSizeInPoints;
    }
    const bool fitScreen = change.option == Preference::ResizeWindowOption::fitScreen;
    // The size option counts only at the start of a file, so with doubleSize a change during
    // playback still uses the plain video size.
    if (change.justStartedFile) {
        const CGSize before = size;
        if (fitScreen) {
            size = visible.shrink(size);
            if (size != before)
                log.push_back("Resized window to " + sizeText(size) + " to fit in screen");
        } else {
            const double factor = ratio(change.option);
            size = size.multiply(factor);
            if (size != before) {
                log.push_back("Resized window to " + doubleDescription(factor) + "x video size " +
                              sizeText(size));
            }
        }
    }
    // The minimum is applied after the maximum, so it has the last word. A 1920 x 1080 video on a
    // 1440 x 900 screen becomes 1440 x 810; one of 40 x 10 becomes 320 x 80.
    size = visible.satisfyMaxSizeWithSameAspectRatio(size);
    size = minSize.satisfyMinSizeWithSameAspectRatio(size);
    // The settled size goes in as newSize, so a geometry that only places the window keeps that
    // size, and one that sizes it uses the video's aspect instead of the old window's.
    if (change.shouldApplyInitialWindowSize) {
        std::optional<CGRect> fromGeometry;
        if (change.geometry) {
            fromGeometry =
                frameFromGeometry(*change.geometry, change.windowFrame, size, change.visibleFrame);
        }
        if (fromGeometry) {
            decision.frame = *fromGeometry;
            log.push_back("Adjusted window frame based on geometry option: " +
                          decision.frame.description());
        } else {
            decision.frame = centered(size, change.visibleFrame);
            log.push_back("Centered window in screen: " + decision.frame.description());
        }
    } else if (change.justStartedFile && fitScreen) {
        decision.frame = change.visibleFrame.centeredResize(size);
        log.push_back("Centered window in screen and resized: " + decision.frame.description());
    } else {
        // Growing around the old centre can leave the screen: 1200 x 900 around (420, 280) starts
        // at (-180, -170). The frame is returned like that.
        decision.frame = reference.centeredResize(size);
        log.push_back("Resized window preserving centering: " + decision.frame.description());
    }
    return decision;
}

CGSize WindowSizing::sizeForProposedResize(CGSize proposed, std::optional<CGSize> aspectRatio) {
    // Both sides must be strictly above the minimum; a height of exactly 80 goes on to the minimum
    // below, whatever the width.
    if (proposed.height > minSize.height && proposed.width > minSize.width) return proposed;
    if (!aspectRatio || aspectRatio->width <= 0 || aspectRatio->height <= 0) return minSize;
    // The result depends only on the aspect and not on the proposal: 16:9 gives about 142.2 x 80,
    // the smallest size of that shape covering 120 x 80.
    return minSize.grow(*aspectRatio);
}

std::optional<double> WindowSizing::windowScale(double frameWidth, std::int64_t videoWidth) {
    if (videoWidth <= 0) return std::nullopt;
    return frameWidth / static_cast<double>(videoWidth);
}

CGRect WindowSizing::frameForScale(const CGRect& windowFrame, CGSize videoSizeInPoints,
                                   double scale, const CGRect& visibleFrame) {
    const CGSize target = videoSizeInPoints.multiply(scale);
    CGSize size;
    // Exceeding the screen on one side is enough to drop the scaled video size. The window's
    // current shape is then fitted to the screen instead, so 640 x 360 becomes 1440 x 810 on 1440
    // x 900.
    if (target.width > visibleFrame.size.width || target.height > visibleFrame.size.height) {
        size = visibleFrame.size.shrink(windowFrame.size);
    } else {
        size = minSize.satisfyMinSizeWithSameAspectRatio(target);
    }
    return windowFrame.centeredResize(size).constrain(visibleFrame);
}

std::string WindowSizing::rectString(const CGRect& rect) {
    return "{{" + doubleDescription(rect.origin.x) + ", " + doubleDescription(rect.origin.y) +
           "}, {" + doubleDescription(rect.size.width) + ", " +
           doubleDescription(rect.size.height) + "}}";
}

std::optional<CGRect> WindowSizing::parseRectString(const std::string& text) {
    // The pattern checks only the layout and the characters of each number, so a run such as "1-2"
    // matches and has to be refused by strtod's end position. Being static, it is compiled once.
    static const std::regex pattern(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)");
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        // Needs a named string, since end points into it and is compared with its last position.
        // An overflow such as "1e999" parses to infinity and is caught by isfinite.
        const std::string part = match[i + 1].str();
        char* end = nullptr;
        values[i] = std::strtod(part.c_str(), &end);
        if (end != part.c_str() + part.size() || !std::isfinite(values[i])) return std::nullopt;
    }
    return CGRect(values[0], values[1], values[2], values[3]);
}

std::optional<CGRect> WindowSizing::frameKeptOnScreen(const CGRect& frame,
                                                      const CGRect& visibleFrame,
                                                      std::optional<FrameInsets> placedWith,
                                                      const FrameInsets& now) {
    // An empty placedWith never equals a value, so a window that was never placed is always
    // checked.
    if (placedWith == now) return std::nullopt;
    const CGRect kept = frame.constrain(visibleFrame);
    if (kept == frame) return std::nullopt;
    return kept;
}

std::optional<std::size_t> WindowSizing::screenContaining(const std::vector<CGRect>& screenFrames,
                                                          CGPoint point) {
    for (std::size_t i = 0; i < screenFrames.size(); ++i) {
        const CGRect& frame = screenFrames[i];
        // The far edges are excluded, so a point on the border shared by two adjacent screens
        // belongs to just one of them. If frames overlap, the earlier index wins.
        if (point.x >= frame.minX() && point.x < frame.maxX() && point.y >= frame.minY() &&
            point.y < frame.maxY()) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace mirl
