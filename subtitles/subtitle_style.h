#pragma once
// How subtitle text looks: the text settings of the Subtitles pane, in their
// own units. Sizes are relative: the font size 55 and the border 3 are the
// subtitle layer's usual look at any window size, so the same settings look
// alike in a small window and in full screen.
#include <string>

#include "foundation/playback_color.h"

namespace mirl {

struct SubtitleStyle {
    // The family name; "sans-serif" is the system's own font.
    std::string fontName = "sans-serif";
    double fontSize = 55;
    bool bold = false;
    bool italic = false;
    PlaybackColor textColor{1, 1, 1, 1};
    PlaybackColor backgroundColor{0, 0, 0, 0};
    PlaybackColor borderColor{0, 0, 0, 1};
    double borderSize = 3;

    // The sizes the layer's look is measured against.
    static constexpr double usualFontSize = 55;
    static constexpr double usualBorderSize = 3;

    bool operator==(const SubtitleStyle&) const = default;
};

}  // namespace mirl
