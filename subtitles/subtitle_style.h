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
    // Where the text's box stands in the video: left, centre or right, and
    // top, middle or bottom, kept the margins away from the edges.
    enum class AlignX { left = 0, center = 1, right = 2 };
    enum class AlignY { top = 0, center = 1, bottom = 2 };
    AlignX alignX = AlignX::center;
    AlignY alignY = AlignY::bottom;
    double marginX = 25;
    double marginY = 22;
    // A copy of the text this far down and right, in the shadow colour; the
    // usual clear colour draws none.
    double shadowSize = 0;
    PlaybackColor shadowColor{0, 0, 0, 0};
    // Added between letters, in the units of the border.
    double spacing = 0;
    // Off, the text keeps the size it has in a window of the reference
    // height, however large the window.
    bool scaleWithWindow = true;

    // The sizes the layer's look is measured against.
    static constexpr double usualFontSize = 55;
    static constexpr double usualBorderSize = 3;
    // Margins count in parts of the video's height, this many to the whole:
    // the usual 22 is the 4% the text has always stood above the foot.
    static constexpr double marginReferenceHeight = 550;
    static constexpr double fontReferenceHeight = 720;

    bool operator==(const SubtitleStyle&) const = default;
};

}  // namespace mirl
