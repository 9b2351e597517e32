#pragma once
// Small value types shared by assets, tracks, items and sinks.
#include <cmath>
#include <functional>

namespace mirl::platform::media {

enum class MediaType { video, audio, text };

// Characteristics of a media-selection group.
enum class MediaCharacteristic { audible, legible };

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// A 2-D affine transform [a b 0; c d 0; tx ty 1], applied to row vectors.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static AffineTransform identity() { return {}; }
    // Counter-clockwise rotation by the given angle in degrees.
    static AffineTransform rotation(double degrees);
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // The extent of a size under the transform; may come out negative
    // (callers take absolute values).
    Size apply(Size size) const {
        return {size.width * a + size.height * c, size.width * b + size.height * d};
    }
    bool operator==(const AffineTransform&) const = default;
};

inline AffineTransform AffineTransform::rotation(double degrees) {
    const double r = degrees * M_PI / 180.0;
    const double cs = std::round(std::cos(r) * 1e12) / 1e12;
    const double sn = std::round(std::sin(r) * 1e12) / 1e12;
    return {cs, sn, -sn, cs, 0, 0};
}

// Runs a callback somewhere else (a serial queue, the main queue). The layer
// calls delegates through one when the caller gives one.
using Executor = std::function<void(std::function<void()>)>;

}  // namespace mirl::platform::media
