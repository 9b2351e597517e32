/*
 * Checks the menu rows and actions against a real PlayerControlsModel, without creating a menu.
 * Each row list is flattened by describe() into one string, so a single comparison covers order,
 * titles, separators and disabled rows. The speed test instead runs perform() repeatedly and
 * records the model's speed after each step.
 */
#include "controls/liquid_bar_menu_items.h"

#include <gtest/gtest.h>

#include "controls/player_controls_model.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using LiquidBarMenu::Item;
using LiquidBarMenu::Layout;

// Rows are joined with " | ". Only action rows get the " (off)" mark, because labels are built
// disabled and separators carry no state worth showing. Symbols and Action values do not appear,
// so a wrong icon or target would not fail these comparisons.
std::string describe(const std::vector<Item>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += " | ";
        switch (item.kind) {
            case Item::Kind::separator:
                text += "-";
                break;
            case Item::Kind::volumeRow:
                text += "[volume]";
                break;
            case Item::Kind::label:
                text += "(" + item.title + ")";
                break;
            case Item::Kind::action:
                text += item.title + (item.enabled ? "" : " (off)");
                break;
        }
    }
    return text;
}

class LiquidBarMenuTest : public FirstPlayerTest {};

// Pins that a missing medium disables rows rather than removing them; the save and volume rows are
// the ones absent.
TEST_F(LiquidBarMenuTest, TheMicroMenuWithoutMediaListsEverythingWithTheTransportOff) {
    PlayerControlsModel model(player);
    EXPECT_EQ(describe(LiquidBarMenu::items(model, Layout::micro)),
              "(--:-- / --:--) | - | Go Back 10 Seconds (off) | Go Forward 10 Seconds (off) | - | "
              "Speed: 1.0× (off) | Full Screen | - | Keep Window on Top Across Desktops | - | "
              "Subtitles & Tracks | Encrypt Current Video (off) | - | Privacy Center");
}

TEST_F(LiquidBarMenuTest, AudioAddsTheVolumeRowAndASaveAddsItsItem) {
    PlayerControlsModel model(player);
    model.setHasMedia(true);
    model.setHasAudio(true);
    model.setSpeedValue(1.25);
    model.setSaveState(StreamSaveState::ready());
    model.setMediaProtectionControlState(MediaProtectionControlState::encrypt());
    // The expected "1.2×" is the speed of 1.25 set above, rounded to one digit with the tie going
    // to even.
    EXPECT_EQ(
        describe(LiquidBarMenu::items(model, Layout::micro)),
        "(00:00 / --:--) | - | Go Back 10 Seconds | Go Forward 10 Seconds | [volume] | - | "
        "Speed: 1.2× | Full Screen | - | Save Video… | Keep Window on Top Across Desktops | - | "
        "Subtitles & Tracks | Encrypt Current Video | - | Privacy Center");
    // The same model in the wide layout yields just the common tail, starting with the save row.
    EXPECT_EQ(describe(LiquidBarMenu::items(model, Layout::wide)),
              "Save Video… | Keep Window on Top Across Desktops | - | Subtitles & Tracks | "
              "Encrypt Current Video | - | Privacy Center");
    EXPECT_EQ(LiquidBarMenu::layoutFor(LiquidBarTier::compact), Layout::wide);
    EXPECT_EQ(LiquidBarMenu::layoutFor(LiquidBarTier::ultraCompact), Layout::ultraCompact);
}

TEST_F(LiquidBarMenuTest, CycleSpeedStepsThroughTheFiveRates) {
    PlayerControlsModel model(player);
    model.setHasMedia(true);
    std::vector<double> seen;
    // Five steps bring the speed back to 1, the rate the cycle starts from, so the last entry
    // shows that 0.5 leads home.
    for (int i = 0; i < 5; ++i) {
        LiquidBarMenu::perform(model, LiquidBarMenu::Action::cycleSpeed);
        seen.push_back(model.speed());
    }
    EXPECT_EQ(seen, (std::vector<double>{1.25, 1.5, 2, 0.5, 1}));
    // A rate outside the cycle returns to 1.
    EXPECT_EQ(LiquidBarMenu::nextSpeed(0.75), 1);
}

}  // namespace
}  // namespace mirl::testing
