#pragma once

#include <cstdint>

namespace mirl {

struct CGRect;

// A width and height in points. The aspect is width / height.
struct CGSize {
    double width = 0;
    double height = 0;

    bool operator==(const CGSize&) const = default;

    double aspect() const { return width / height; }
    CGSize multiply(double factor) const { return {width * factor, height * factor}; }
    // Truncated toward zero; values beyond the 64-bit range saturate, NaN is 0.
    int64_t widthInt() const;
    int64_t heightInt() const;

    // The largest size with the target's aspect inside this size; a target
    // with a zero side gives this size.
    CGSize shrink(CGSize toSize) const;
    // The smallest size with the target's aspect that contains this size.
    CGSize grow(CGSize toSize) const;
    // This size is the minimum: the argument, enlarged with its aspect kept.
    CGSize satisfyMinSizeWithSameAspectRatio(CGSize size) const;
    // This size is the maximum: the argument, reduced with its aspect kept.
    CGSize satisfyMaxSizeWithSameAspectRatio(CGSize size) const;
    // The size of the given aspect cut out of this one, rounded.
    CGSize crop(double withAspect) const;
    CGRect getCropRect(double withAspect) const;
    CGRect centeredRect(const CGRect& in) const;
};

}  // namespace mirl
