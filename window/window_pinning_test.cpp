/*
 * Pins two pure functions of WindowPinning to fixed numbers through tables of flags, so any change
 * to the precedence between the flags shows up here.
 */
#include "window/window_pinning.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

TEST(WindowPinningTest, TheLevelFollowsSuspensionThenPinningThenOnTop) {
    struct Case {
        bool onTop, pinned, suspended;
        int level;
    };
    // Suspension wins over both other flags: {true, true, true} gives 0, although the first two
    // alone give 3. Pinned beats on top, so {true, true, false} gives 3 and not 2.
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 2}, {false, true, false, 3},
        {true, true, false, 3},   {true, true, true, 0},   {true, false, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowPinning::windowLevel(c.onTop, c.pinned, c.suspended), c.level)
            << c.onTop << c.pinned << c.suspended;
    }
}

TEST(WindowPinningTest, TheDesktopBehaviourHasItsRawValues) {
    EXPECT_EQ(WindowPinning::windowCollectionBehavior(true, false, false), 265u);
    EXPECT_EQ(WindowPinning::windowCollectionBehavior(true, true, false), 265u);
    EXPECT_EQ(WindowPinning::windowCollectionBehavior(false, false, false), 132u);
    EXPECT_EQ(WindowPinning::windowCollectionBehavior(false, true, false), 260u);
    // Full screen suspends the pin.
    EXPECT_EQ(WindowPinning::windowCollectionBehavior(true, false, true), 132u);
}

}  // namespace
}  // namespace mirl
