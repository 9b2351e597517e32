/*
 * Converts colours to and from their stored text and picks a readable label colour for a
 * background.
 */
#include "foundation/playback_color.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "foundation/double_extensions.h"

namespace mirl {

std::string PlaybackColor::playbackColorString() const {
    return doubleDescription(red) + "/" + doubleDescription(green) + "/" + doubleDescription(blue) +
           "/" + doubleDescription(alpha);
}

std::optional<PlaybackColor> PlaybackColor::fromPlaybackColorString(std::string_view text) {
    std::vector<double> numbers;
    size_t start = 0;
    // The "<=" admits one last empty piece after a trailing slash, which is dropped: "1/0/0/"
    // still gives three numbers.
    while (start <= text.size()) {
        size_t slash = text.find('/', start);
        size_t end = slash == std::string_view::npos ? text.size() : slash;
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            double value = 0;
            auto [stop, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
            // from_chars() skips no leading space and may stop early, so " 0.5" fails by its error
            // and "0.5x" by the stop position.
            if (error != std::errc() || stop != piece.data() + piece.size()) return std::nullopt;
            numbers.push_back(value);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (numbers.size() == 4) return PlaybackColor{numbers[0], numbers[1], numbers[2], numbers[3]};
    if (numbers.size() == 3) return PlaybackColor{numbers[0], numbers[1], numbers[2], 1.0};
    return std::nullopt;
}

// Undoes the sRGB curve before weighting the channels; alpha plays no part. Yellow gives 0.2126 +
// 0.7152 = 0.9278 and a black label, blue 0.0722 and a white one.
PlaybackColor PlaybackColor::contrastingLabelColor() const {
    auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double luminance = 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
    return luminance > 0.45 ? PlaybackColor{0, 0, 0, 1} : PlaybackColor{1, 1, 1, 1};
}

}  // namespace mirl
