/*
 * Builds the fixed plan for each width tier as plain data. forTier() picks a builder: the two
 * narrow tiers have one each, while compact and regular share wide() and differ only in spacing
 * and in which buttons stand directly in the row. A plan is made afresh on each call and returned
 * by value, so a caller may change its copy. isButton() and name() tell a reader of the plan how
 * to treat an entry.
 */
#include "controls/control_bar_layout.h"

namespace mirl {
namespace {

using Control = ControlBarLayout::Control;
using Item = ControlBarLayout::Item;
using Row = ControlBarLayout::Row;

// The row's numbers are spacing, top, bottom and sides, all zero here since the seek bar stands
// alone; the item's 24 is a minimum width, and its symbol size of 0 has no use.
Row seekBarRow() { return {0, 0, 0, 0, {{Control::seekBar, 0, 24}}}; }

ControlBarLayout micro() {
    Row row{
        4,
        0,
        0,
        2,
        {{Control::playPause, 16, 24}, {Control::seekBar, 0, 24}, {Control::moreControls, 12, 24}}};
    // After the tier come the panel height, the outer sides and bottom, the content's sides and
    // vertical padding, then the rows. Values are matched by position, so reordering the struct's
    // number fields would shift them without a compile error.
    return {LiquidBarTier::micro, 44, 6, 6, 6, 6, {row}};
}

ControlBarLayout ultraCompact() {
    Row transport{32,
                  6,
                  0,
                  0,
                  {{Control::skipBack, 16, 30},
                   {Control::playPause, 24, 30},
                   {Control::skipForward, 16, 30}}};
    Row status{8,
               0,
               4,
               4,
               {{Control::timeLabel, 0, 112},
                {Control::flexibleSpace, 0, 0},
                {Control::volume, 13, 32},
                {Control::moreControls, 13, 30}}};
    return {LiquidBarTier::ultraCompact, 120, 16, 14, 10, 10, {transport, seekBarRow(), status}};
}

ControlBarLayout wide(LiquidBarTier tier) {
    const bool regular = tier == LiquidBarTier::regular;
    Row controls{regular ? 15.0 : 12.0,
                 0,
                 0,
                 0,
                 {{Control::playPause, 19, 30},
                  {Control::skipBack, 13, 30},
                  {Control::timeLabel, 0, 128},
                  {Control::skipForward, 13, 30},
                  {Control::flexibleSpace, 0, 8},
                  {Control::volume, 13, 32},
                  {Control::speed, 13, 30}}};
    // The regular tier shows these four as buttons of their own where compact has the single
    // moreControls; they go in before the toolbar and fullScreen, which end the row in both.
    if (regular) {
        for (Control c :
             {Control::subtitles, Control::protection, Control::save, Control::enhancedOnTop}) {
            controls.items.push_back({c, 13, 30});
        }
    } else {
        controls.items.push_back({Control::moreControls, 13, 30});
    }
    controls.items.push_back({Control::toolbar, 13, 30});
    controls.items.push_back({Control::fullScreen, 13, 30});
    return {tier, 82, 16, 14, 18, 10, {seekBarRow(), controls}};
}

}  // namespace

ControlBarLayout ControlBarLayout::forTier(LiquidBarTier tier) {
    // Without a default case, a compiler can warn when a tier is added and not handled here.
    switch (tier) {
        case LiquidBarTier::micro:
            return micro();
        case LiquidBarTier::ultraCompact:
            return ultraCompact();
        case LiquidBarTier::compact:
        case LiquidBarTier::regular:
            break;
    }
    return wide(tier);
}

bool ControlBarLayout::isButton(Control control) {
    // The toolbar is left out because it stands for a chosen set of buttons, not for one.
    return control != Control::seekBar && control != Control::timeLabel &&
           control != Control::flexibleSpace && control != Control::toolbar;
}

std::string_view ControlBarLayout::name(Control control) {
    switch (control) {
        case Control::playPause:
            return "playPause";
        case Control::seekBar:
            return "seekBar";
        case Control::moreControls:
            return "moreControls";
        case Control::skipBack:
            return "skipBack";
        case Control::skipForward:
            return "skipForward";
        case Control::timeLabel:
            return "timeLabel";
        case Control::flexibleSpace:
            return "flexibleSpace";
        case Control::volume:
            return "volume";
        case Control::speed:
            return "speed";
        case Control::subtitles:
            return "subtitles";
        case Control::protection:
            return "protection";
        case Control::save:
            return "save";
        case Control::enhancedOnTop:
            return "enhancedOnTop";
        case Control::toolbar:
            return "toolbar";
        case Control::fullScreen:
            return "fullScreen";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

}  // namespace mirl
