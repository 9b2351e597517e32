/*
 * Implements the arithmetic for sizes, rectangles and points used to fit, crop, centre and confine
 * areas. Aspect ratios are width divided by height, and the fitting methods compare the target's
 * ratio with the size's own to decide which side is kept. Confining a rectangle builds on the
 * shrinking of sizes. The methods return new values and leave their object unchanged.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/cg_point.h"
#include "foundation/cg_rect.h"
#include "foundation/cg_size.h"
#include "foundation/double_extensions.h"

namespace mirl {

namespace {
// Casting NaN or an out-of-range double to an integer is undefined, so those cases are settled
// first. The limit is 2^63, as the largest int64_t has no exact double; other values lose their
// fraction towards zero.
int64_t saturatingTruncate(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2233720368547748e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}
}  // namespace

int64_t CGSize::widthInt() const { return saturatingTruncate(width); }

int64_t CGSize::heightInt() const { return saturatingTruncate(height); }

// Gives the largest size of toSize's aspect that fits inside this one. For 1920x1080 and a square
// target, 1 is below 1.78, so the height stays and the result is 1080x1080. A target with a zero
// side has no usable ratio and leaves the size as it is.
CGSize CGSize::shrink(CGSize toSize) const {
    if (toSize.width == 0 || toSize.height == 0) return *this;
    double target = toSize.width / toSize.height;
    double own = width / height;
    if (target < own) return {height * target, height};
    return {width, width / target};
}

// The mirror of shrink: the smallest size of that aspect that covers this one, so the same square
// target gives 1920x1920.
CGSize CGSize::grow(CGSize toSize) const {
    if (toSize.width == 0 || toSize.height == 0) return *this;
    double target = toSize.width / toSize.height;
    double own = width / height;
    if (own < target) return {height * target, height};
    return {width, width / target};
}

// This object is the minimum and the argument is the size to test. A minimum of 300x200 turns
// 160x90 into about 355.6x200, with both sides at or above the minimum.
CGSize CGSize::satisfyMinSizeWithSameAspectRatio(CGSize size) const {
    if (width <= size.width && height <= size.height) return size;
    return grow(size);
}

CGSize CGSize::satisfyMaxSizeWithSameAspectRatio(CGSize size) const {
    if (size.width <= width && size.height <= height) return size;
    return shrink(size);
}

CGSize CGSize::crop(double withAspect) const {
    double own = width / height;
    if (withAspect < own) return {std::round(withAspect * height), height};
    return {width, std::round(width / withAspect)};
}

CGRect CGSize::getCropRect(double withAspect) const {
    CGSize cropped = crop(withAspect);
    // Offsets are rounded separately from the size: cropping 1000x1000 to 1.5 leaves 333 spare,
    // and half of that, 166.5, rounds to 167.
    return CGRect(std::round((width - cropped.width) * 0.5),
                  std::round((height - cropped.height) * 0.5), cropped.width, cropped.height);
}

CGRect CGSize::centeredRect(const CGRect& in) const {
    return CGRect(in.origin.x + (in.size.width - width) * 0.5,
                  in.origin.y + (in.size.height - height) * 0.5, width, height);
}

// Taking the smaller edge keeps the bounds in order even when the size is negative.
double CGRect::minX() const { return std::min(origin.x, origin.x + size.width); }
double CGRect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double CGRect::minY() const { return std::min(origin.y, origin.y + size.height); }
double CGRect::maxY() const { return std::max(origin.y, origin.y + size.height); }

CGRect CGRect::centeredResize(CGSize to) const {
    return CGRect(origin.x - (to.width - size.width) * 0.5,
                  origin.y - (to.height - size.height) * 0.5, to.width, to.height);
}

CGRect CGRect::constrain(const CGRect& in) const {
    CGSize container{std::fabs(in.size.width), std::fabs(in.size.height)};
    CGRect result = *this;
    // Shrinking must come before the moves: once the size fits, the far-edge corrections below
    // can't push the origin back past the near edge.
    if (container.width < result.size.width || result.size.height > container.height) {
        result.size = container.shrink(result.size);
    }
    if (in.origin.x > result.origin.x) result.origin.x = in.origin.x;
    if (in.origin.y > result.origin.y) result.origin.y = in.origin.y;
    if (result.origin.x + result.size.width > in.origin.x + container.width) {
        result.origin.x = in.origin.x + container.width - result.size.width;
    }
    if (result.origin.y + result.size.height > in.origin.y + container.height) {
        result.origin.y = in.origin.y + container.height - result.size.height;
    }
    return result;
}

std::string CGRect::description() const {
    return "(" + doubleDescription(origin.x) + ", " + doubleDescription(origin.y) + ", " +
           doubleDescription(size.width) + ", " + doubleDescription(size.height) + ")";
}

CGPoint CGPoint::constrained(const CGRect& to) const {
    // std::clamp requires a lower bound no greater than the upper one.
    return {std::clamp(x, to.minX(), std::max(to.minX(), to.maxX())),
            std::clamp(y, to.minY(), std::max(to.minY(), to.maxY()))};
}

double CGPoint::distance(const CGPoint& to) const { return std::hypot(to.x - x, to.y - y); }

}  // namespace mirl
