#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

// An sRGB colour with alpha, in the stored form of the colour settings:
// "red/green/blue/alpha" in the double text form ("1.0/1.0/1.0/1.0").
struct PlaybackColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    bool operator==(const PlaybackColor&) const = default;

    std::string playbackColorString() const;
    // Three or four C-locale numbers separated by "/" (empty pieces dropped);
    // none for anything else. Components are not clamped.
    static std::optional<PlaybackColor> fromPlaybackColorString(std::string_view text);

    // Black on light colours (relative luminance above 0.45), else white.
    PlaybackColor contrastingLabelColor() const;
};

}  // namespace mirl
