/*
 * Checks which parts the strip has on both sides of the width limits, and that the chip and the
 * pin follow changes made in the model after the strip was built.
 */
#include "controls/player_title_bar_view.h"

#include "controls/controls_test_support.h"
#include "controls/liquid_icon_button.h"

namespace mirl::testing {
namespace {

class PlayerTitleBarViewTest : public ControlsWidgetTest {};

TEST_F(PlayerTitleBarViewTest, NarrowWidthsDropTheChipTextTheTitleAndTheChip) {
    struct Case {
        double width;
        bool chip, title;
        int leading;
    };
    // The widths sit on both sides of the limits at 200 and 240, where a less-than turned into
    // less-or-equal would show.
    for (const Case& c :
         {Case{199, false, false, 60}, Case{200, true, false, 68}, Case{239, true, false, 68},
          Case{240, true, true, 68}, Case{700, true, true, 68}}) {
        PlayerTitleBarView bar(model, c.width);
        EXPECT_EQ(bar.privacyChip() != nullptr, c.chip) << c.width;
        EXPECT_EQ(bar.titleLabel() != nullptr, c.title) << c.width;
        EXPECT_EQ(bar.leadingSpace(), c.leading) << c.width;
        ASSERT_NE(bar.pinButton(), nullptr);
    }
    // 319 is still narrow and 320 is not; both have a chip, so the difference in width comes from
    // the word.
    PlayerTitleBarView narrow(model, 319), wide(model, 320);
    EXPECT_LT(narrow.privacyChip()->width(), wide.privacyChip()->width());
}

TEST_F(PlayerTitleBarViewTest, TheChipAndPinFollowPrivacyAndPinning) {
    PlayerTitleBarView bar(model, 700);
    model->setPrivacyOn(true);
    EXPECT_EQ(bar.privacyChip()->accessibleDescription(), "Private");
    model->setPrivacyOn(false);
    EXPECT_EQ(bar.privacyChip()->accessibleDescription(), "Traces on");

    LiquidIconButton* pin = bar.pinButton();
    EXPECT_EQ(pin->symbol(), "pin");
    EXPECT_TRUE(pin->isEnabled());
    // Enhanced pinning fills the pin and at the same time disables it, since the ordinary switch
    // has no say then.
    model->setEnhancedOnTop(true);
    EXPECT_EQ(pin->symbol(), "pin.fill");
    EXPECT_FALSE(pin->isEnabled());
    EXPECT_TRUE(pin->isSelectedStyle());
    EXPECT_EQ(pin->toolTip(), "Always on Top Across Desktops is on");

    int toggles = 0;
    model->onToggleOnTop = [&] { ++toggles; };
    // Must come before the click: a disabled button ignores click() and the count would stay at 0.
    model->setEnhancedOnTop(false);
    pin->click();
    EXPECT_EQ(toggles, 1);
}

}  // namespace
}  // namespace mirl::testing
