/*
 * Checks that looking up a button's image never fails hard, and that labels come from the
 * registered strings or else from the key.
 */
#include "preferences/ui/tool_bar_button_images.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "foundation/localization.h"

namespace mirl::preference {
namespace {

TEST(ToolBarButtonImagesTest, EveryButtonAnswersEvenWithoutItsSymbols) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name};
    // Icon lookup needs a running GUI application object.
    QGuiApplication application(argc, argv);
    for (const auto button : allCases<ToolBarButton>()) {
        (void)image(button);  // a null icon where the theme lacks the symbol
    }
}

// The order matters: before registration the label is the key's part after the dot, "full_screen";
// afterwards it is the registered text.
TEST(ToolBarButtonImagesTest, LabelsComeFromTheLocalisationTable) {
    EXPECT_EQ(localizedDescription(ToolBarButton::fullScreen), "full_screen");
    Localization::registerStrings(
        {{"osc_toolbar.full_screen", "Full Screen"}, {"gaplessAudio.weak", "Weak"}});
    EXPECT_EQ(localizedDescription(ToolBarButton::fullScreen), "Full Screen");
    EXPECT_EQ(localizedDescription(GaplessAudioOption::weak), "Weak");
    // Has no registered string, so the fallback still applies.
    EXPECT_EQ(localizedDescription(GaplessAudioOption::yes), "yes");
}

}  // namespace
}  // namespace mirl::preference
