/*
 * Pins down the layout plans and the widths at which one tier gives way to the next. Button order
 * is compared as one string of names, which buttonsOf() flattens from the rows, while sizes are
 * looked up by control, so the position of an item in its row does not matter there.
 */
#include "controls/control_bar_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace mirl {
namespace {

std::string buttonsOf(LiquidBarTier tier) {
    std::string names;
    for (const auto& row : ControlBarLayout::forTier(tier).rows) {
        for (const auto& item : row.items) {
            // Skips the seek bar, time label, space and toolbar, so the expected strings list icon
            // buttons alone.
            if (!ControlBarLayout::isButton(item.control)) continue;
            if (!names.empty()) names += " ";
            names += ControlBarLayout::name(item.control);
        }
    }
    return names;
}

TEST(LiquidBarTier, WidthsFallIntoTheirTierAtTheThresholds) {
    // Each threshold belongs to the wider tier: 279.9 is micro, 280 already ultraCompact. A width
    // that is not a number is expected to give regular.
    const std::vector<std::pair<double, LiquidBarTier>> cases{
        {0, LiquidBarTier::micro},          {279.9, LiquidBarTier::micro},
        {280, LiquidBarTier::ultraCompact}, {519.9, LiquidBarTier::ultraCompact},
        {520, LiquidBarTier::compact},      {639.9, LiquidBarTier::compact},
        {640, LiquidBarTier::regular},      {std::nan(""), LiquidBarTier::regular}};
    for (const auto& [width, tier] : cases)
        EXPECT_EQ(LiquidBarTiers::forWidth(width), tier) << width;
}

TEST(ControlBarLayout, EachTierHoldsItsButtonsInOrder) {
    EXPECT_EQ(buttonsOf(LiquidBarTier::micro), "playPause moreControls");
    EXPECT_EQ(buttonsOf(LiquidBarTier::ultraCompact),
              "skipBack playPause skipForward volume moreControls");
    // The toolbar stands before fullScreen in both wide tiers but is no icon button, so its name
    // is absent here.
    EXPECT_EQ(buttonsOf(LiquidBarTier::compact),
              "playPause skipBack skipForward volume speed moreControls fullScreen");
    EXPECT_EQ(buttonsOf(LiquidBarTier::regular),
              "playPause skipBack skipForward volume speed subtitles protection save "
              "enhancedOnTop fullScreen");
}

TEST(ControlBarLayout, SizesFollowTheTier) {
    struct Case {
        LiquidBarTier tier;
        double height, playSize, timeWidth;
        std::size_t rows;
    };
    // Micro's time width of 0 is never compared, as that tier holds no time label.
    for (const Case& c : {Case{LiquidBarTier::micro, 44, 16, 0, 1},
                          Case{LiquidBarTier::ultraCompact, 120, 24, 112, 3},
                          Case{LiquidBarTier::compact, 82, 19, 128, 2},
                          Case{LiquidBarTier::regular, 82, 19, 128, 2}}) {
        const auto layout = ControlBarLayout::forTier(c.tier);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.rows.size(), c.rows);
        for (const auto& row : layout.rows) {
            for (const auto& item : row.items) {
                if (item.control == ControlBarLayout::Control::playPause) {
                    EXPECT_EQ(item.symbolSize, c.playSize);
                }
                if (item.control == ControlBarLayout::Control::timeLabel) {
                    EXPECT_EQ(item.width, c.timeWidth);
                }
            }
        }
    }
}

}  // namespace
}  // namespace mirl
