/*
 * Checks the full-screen state by comparing whole values, so a wrong flag or frame fails as surely
 * as a wrong case. One test walks a full round trip, the others cover steps that must do nothing,
 * a replaced frame and the text form. No window is needed, as the state is a plain value.
 */
#include "window/full_screen_state.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

const CGRect kFrame(10, 20, 640, 360);

TEST(FullScreenStateTest, EnteringAndLeavingRunThroughTheAnimatingStates) {
    FullScreenState state = FullScreenState::windowed();
    EXPECT_FALSE(state.isFullscreen());
    EXPECT_FALSE(state.priorWindowedFrame());

    // A bool in the middle of the factory calls is the legacy flag: here the window is entering,
    // not legacy.
    state = FullScreenState::animating(true, false, kFrame);
    EXPECT_TRUE(state.isFullscreen());
    EXPECT_EQ(state.priorWindowedFrame(), kFrame);

    state.finishAnimating();
    EXPECT_EQ(state, FullScreenState::fullscreen(false, kFrame));
    EXPECT_TRUE(state.isFullscreen());

    // The frame must survive this turn, since the window still has to be put back there.
    state.startAnimatingToWindow();
    EXPECT_EQ(state, FullScreenState::animating(false, false, kFrame));
    EXPECT_FALSE(state.isFullscreen());

    state.finishAnimating();
    EXPECT_EQ(state, FullScreenState::windowed());
}

TEST(FullScreenStateTest, StepsThatDoNotApplyLeaveTheStateAlone) {
    FullScreenState windowed = FullScreenState::windowed();
    windowed.startAnimatingToWindow();
    windowed.finishAnimating();
    // If the frame were stored here, the comparison below would fail although the case is still
    // windowed.
    windowed.setPriorWindowedFrame(kFrame);
    EXPECT_EQ(windowed, FullScreenState::windowed());

    FullScreenState entering = FullScreenState::animating(true, true, kFrame);
    // Only a finished full screen can start leaving; an entry under way keeps its direction.
    entering.startAnimatingToWindow();
    EXPECT_EQ(entering, FullScreenState::animating(true, true, kFrame));

    FullScreenState full = FullScreenState::fullscreen(true, kFrame);
    full.finishAnimating();
    EXPECT_EQ(full, FullScreenState::fullscreen(true, kFrame));
}

TEST(FullScreenStateTest, ANewWindowedFrameKeepsTheCaseAndFlags) {
    const CGRect moved(0, 0, 800, 450);
    FullScreenState full = FullScreenState::fullscreen(true, kFrame);
    full.setPriorWindowedFrame(moved);
    EXPECT_EQ(full, FullScreenState::fullscreen(true, moved));
    // The leaving direction is covered as well, because the frame can change before the window has
    // landed on it.
    FullScreenState leaving = FullScreenState::animating(false, true, kFrame);
    leaving.setPriorWindowedFrame(moved);
    EXPECT_EQ(leaving, FullScreenState::animating(false, true, moved));
}

TEST(FullScreenStateTest, DescribesItselfForTheLog) {
    EXPECT_EQ(FullScreenState::windowed().description(), "windowed");
    EXPECT_EQ(FullScreenState::animating(true, false, CGRect(0, 0, 1, 2)).description(),
              "animating(toFullscreen: true, legacy: false, priorWindowedFrame: " +
                  CGRect(0, 0, 1, 2).description() + ")");
}

}  // namespace
}  // namespace mirl
