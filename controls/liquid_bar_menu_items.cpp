/*
 * Decides, without touching any widget, which rows the menu has and what choosing one does.
 * layoutFor reduces the bar's tier to a layout, items() reads the model and emits rows for that
 * layout, and perform() maps a row's Action to a call on the model. The rows hold copies of the
 * model's state, so a list goes stale once the model changes and has to be built again.
 */
#include "controls/liquid_bar_menu_items.h"

#include <cstdio>

#include "controls/player_controls_model.h"
#include "foundation/localization.h"

namespace mirl::LiquidBarMenu {
namespace {

using Kind = Item::Kind;

Item separator() { return {Kind::separator, "", "", Action::none, false}; }

Item action(std::string title, std::string symbol, Action what, bool enabled) {
    return {Kind::action, std::move(title), std::move(symbol), what, enabled};
}

std::string text(const std::string& key, const std::string& english) {
    return Localization::string(key, english);
}

// "Speed: %.1f×" with the speed written in; the number is formatted here so
// a translated text cannot bring directives of its own.
std::string speedTitle(double speed) {
    std::string title = text("player.speed_value", "Speed: %.1f×");
    char number[32];
    std::snprintf(number, sizeof number, "%.1f", speed);
    // Replaces the four characters of the marker. A translation without it is shown unchanged,
    // with no number. A speed of 1.25 reads "1.2", as the exact tie rounds to the even digit.
    if (const auto at = title.find("%.1f"); at != std::string::npos) title.replace(at, 4, number);
    return title;
}

// The tail common to all three layouts. The save row is left out when the model hides it, while
// the protection row stays and is merely disabled.
void addWideItems(const PlayerControlsModel& model, std::vector<Item>& list) {
    if (model.isSaveControlVisible()) {
        list.push_back(
            action(model.saveControlTitle(), model.saveControlIcon(), Action::performSave, true));
    }
    list.push_back(action(model.enhancedOnTopLabel(), model.enhancedOnTopIcon(),
                          Action::toggleEnhancedOnTop, true));
    list.push_back(separator());
    list.push_back(action(text("player.subtitles_and_tracks", "Subtitles & Tracks"),
                          "captions.bubble", Action::showSubtitles, true));
    list.push_back(action(model.mediaProtectionControlTitle(), model.mediaProtectionControlIcon(),
                          Action::performMediaProtectionAction,
                          model.mediaProtectionControlState().isEnabled()));
    list.push_back(separator());
    list.push_back(action(text("player.privacy_center", "Privacy Center"), "lock.shield",
                          Action::openPrivacyCenter, true));
}

}  // namespace

Layout layoutFor(LiquidBarTier tier) {
    switch (tier) {
        case LiquidBarTier::micro:
            return Layout::micro;
        case LiquidBarTier::ultraCompact:
            return Layout::ultraCompact;
        // Both wider tiers leave the switch and share the wide layout below it.
        case LiquidBarTier::compact:
        case LiquidBarTier::regular:
            break;
    }
    return Layout::wide;
}

// The groups build on one another: wide gets just the common tail, ultraCompact puts speed and
// full screen before it, and micro puts the time, skip and volume rows before those. A new row
// belongs in the block of the widest layout that needs it.
std::vector<Item> items(const PlayerControlsModel& model, Layout layout) {
    std::vector<Item> list;
    if (layout == Layout::micro) {
        list.push_back({Kind::label, model.timeLabel(), "", Action::none, false});
        list.push_back(separator());
        list.push_back(action(text("player.skip_back_10", "Go Back 10 Seconds"), "gobackward.10",
                              Action::skipBackward, model.canSeek()));
        list.push_back(action(text("player.skip_forward_10", "Go Forward 10 Seconds"),
                              "goforward.10", Action::skipForward, model.canSeek()));
        // Without audio the volume row is dropped, unlike the skip rows, which stay listed but
        // disabled when the model cannot seek.
        if (model.hasAudio()) list.push_back({Kind::volumeRow, "", "", Action::none, true});
        list.push_back(separator());
    }
    if (layout != Layout::wide) {
        list.push_back(
            action(speedTitle(model.speed()), "speedometer", Action::cycleSpeed, model.hasMedia()));
        list.push_back(action(text("player.full_screen", "Full Screen"),
                              "arrow.up.left.and.arrow.down.right", Action::toggleFullScreen,
                              true));
        list.push_back(separator());
    }
    addWideItems(model, list);
    return list;
}

double nextSpeed(double speed) {
    // Equality works here because 0.5, 1, 1.25, 1.5 and 2 are exact in binary. 0.5 has no line of
    // its own: it falls through to 1 and so closes the cycle, as does an off-cycle rate such as
    // 0.75.
    if (speed == 1) return 1.25;
    if (speed == 1.25) return 1.5;
    if (speed == 1.5) return 2;
    if (speed == 2) return 0.5;
    return 1;
}

// Does not look at a row's enabled flag. The menu relies on Qt not triggering disabled actions, so
// another caller has to check the flag itself.
void perform(PlayerControlsModel& model, Action action) {
    switch (action) {
        case Action::none:
            break;
        case Action::skipBackward:
            // The skip amounts are in seconds and must agree with the "10 Seconds" titles and
            // symbols in items().
            model.skip(-10);
            break;
        case Action::skipForward:
            model.skip(10);
            break;
        case Action::cycleSpeed:
            model.setSpeed(nextSpeed(model.speed()));
            break;
        case Action::toggleFullScreen:
            model.toggleFullScreen();
            break;
        case Action::performSave:
            model.performSaveAction();
            break;
        case Action::toggleEnhancedOnTop:
            model.toggleEnhancedOnTop();
            break;
        case Action::showSubtitles:
            model.showSubtitles();
            break;
        case Action::performMediaProtectionAction:
            model.performMediaProtectionAction();
            break;
        case Action::openPrivacyCenter:
            model.openPrivacyCenter();
            break;
    }
}

}  // namespace mirl::LiquidBarMenu
