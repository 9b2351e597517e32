#pragma once

#include <string_view>
#include <vector>

#include "controls/liquid_bar_tier.h"

namespace mirl {

// What each of the control bar's four layouts holds, row by row, in points:
// the plan the bar widget builds from. Knows no toolkit.
struct ControlBarLayout {
    enum class Control {
        playPause,
        seekBar,
        moreControls,
        skipBack,
        skipForward,
        timeLabel,
        flexibleSpace,
        volume,
        speed,
        subtitles,
        protection,
        save,
        enhancedOnTop,
        // The buttons the user chose for the toolbar (none by choice).
        toolbar,
        fullScreen,
    };

    struct Item {
        Control control;
        // The symbol's point size and the width of the clickable frame (every
        // button is 30 points high); for the seek bar, time label and space
        // the minimum width instead.
        double symbolSize = 0;
        double width = 0;
    };

    struct Row {
        double spacing = 0;
        double top = 0, bottom = 0, sides = 0;
        std::vector<Item> items;
    };

    LiquidBarTier tier;
    double height;  // of the panel, without the outer padding
    double outerSides, outerBottom;
    double contentSides, contentVertical;
    std::vector<Row> rows;

    static ControlBarLayout forTier(LiquidBarTier tier);
    // True for the controls drawn as icon buttons.
    static bool isButton(Control control);
    static std::string_view name(Control control);

    static constexpr double buttonHeight = 30;
    static constexpr double rowSpacing = 8;
    static constexpr double cornerRadius = 16;
};

}  // namespace mirl
