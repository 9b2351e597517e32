#pragma once

namespace mirl {

struct CGRect;

struct CGPoint {
    double x = 0;
    double y = 0;

    bool operator==(const CGPoint&) const = default;

    // x clamped into [minX, maxX] and y into [minY, maxY] of the rectangle.
    CGPoint constrained(const CGRect& to) const;
    double distance(const CGPoint& to) const;
};

}  // namespace mirl
