#pragma once

#include <string>
#include <vector>

#include "controls/liquid_bar_tier.h"

namespace mirl {

class PlayerControlsModel;

// The rows of the bar's more-controls menu, which lists what a narrow layout
// leaves out, and what each row does. Built afresh at every opening.
namespace LiquidBarMenu {

enum class Layout { micro, ultraCompact, wide };
// micro from the micro tier, ultraCompact from the ultra-compact one, wide
// from the compact and regular tiers.
Layout layoutFor(LiquidBarTier tier);

enum class Action {
    none,
    skipBackward,
    skipForward,
    cycleSpeed,
    toggleFullScreen,
    performSave,
    toggleEnhancedOnTop,
    showSubtitles,
    performMediaProtectionAction,
    openPrivacyCenter,
};

struct Item {
    enum class Kind { action, label, separator, volumeRow };
    Kind kind = Kind::action;
    std::string title;
    std::string symbol;
    Action action = Action::none;
    bool enabled = false;
    bool operator==(const Item&) const = default;
};

std::vector<Item> items(const PlayerControlsModel& model, Layout layout);

// 1 → 1.25 → 1.5 → 2 → 0.5, and any other rate → 1 (exact comparisons).
double nextSpeed(double speed);
// What the menu's target does for a row's action.
void perform(PlayerControlsModel& model, Action action);

}  // namespace LiquidBarMenu
}  // namespace mirl
