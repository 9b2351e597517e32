#pragma once

#include <string>

#include "foundation/cg_point.h"
#include "foundation/cg_size.h"

namespace mirl {

struct CGRect {
    CGPoint origin;
    CGSize size;

    CGRect() = default;
    CGRect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
    CGRect(CGPoint o, CGSize s) : origin(o), size(s) {}
    bool operator==(const CGRect&) const = default;

    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;

    // A rectangle of the new size with the same centre.
    CGRect centeredResize(CGSize to) const;
    // Moved, and shrunk with its aspect kept when needed, to lie inside the
    // container.
    CGRect constrain(const CGRect& in) const;

    // "(x, y, width, height)" in the double text form.
    std::string description() const;
};

}  // namespace mirl
