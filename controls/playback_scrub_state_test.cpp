/*
 * Checks when reports are refused and accepted around a drag and the seek after it. Time is passed
 * in as plain numbers, so the two-second expiry is crossed without waiting. Several cases start
 * from the committed helper, which runs a whole drag and hands back the state.
 */
#include "controls/playback_scrub_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mirl {
namespace {

PlaybackScrubState committed(double from, double to, double now) {
    PlaybackScrubState state;
    state.begin(from);
    state.commit(to, now, 2.0);
    return state;
}

TEST(PlaybackScrubState, AForwardSeekHoldsReportsUntilTheyReachTheTarget) {
    for (double early : {100.5, 101.9}) {
        // Expires at 102, so both early times fall inside the hold.
        PlaybackScrubState state = committed(0.2, 0.5, 100);
        EXPECT_FALSE(state.shouldAcceptPlaybackFraction(0.3, early));
        EXPECT_TRUE(state.shouldAcceptPlaybackFraction(0.496, 101.0));
        // Once one report arrived, every later one is taken.
        EXPECT_TRUE(state.shouldAcceptPlaybackFraction(0.3, 101.1));
        EXPECT_EQ(state, PlaybackScrubState{});
    }
}

TEST(PlaybackScrubState, TheFirstReportAfterTheExpiryIsTakenWhateverItSays) {
    PlaybackScrubState state = committed(0.2, 0.5, 100);
    // 0.494 misses 0.5 by more than 0.005; at 102.0 even 0.1 passes, since the expiry moment
    // itself counts as expired.
    EXPECT_FALSE(state.shouldAcceptPlaybackFraction(0.494, 101.99));
    EXPECT_TRUE(state.shouldAcceptPlaybackFraction(0.1, 102.0));
    EXPECT_FALSE(state.pendingSeek.has_value());
}

TEST(PlaybackScrubState, ABackwardSeekAcceptsOnlyReportsAtOrBelowTheTarget) {
    PlaybackScrubState state = committed(0.6, 0.2, 10);
    EXPECT_FALSE(state.shouldAcceptPlaybackFraction(0.21, 10.1));
    // The edge itself, 0.2 plus the tolerance, counts as arrived.
    EXPECT_TRUE(state.shouldAcceptPlaybackFraction(0.205, 10.2));
}

TEST(PlaybackScrubState, NaNAndMissingReportsAreRefusedWhileASeekIsPending) {
    // Both directions, because each uses its own comparison and NaN must fail both.
    for (auto [from, to] : {std::pair{0.2, 0.5}, std::pair{0.6, 0.2}}) {
        PlaybackScrubState state = committed(from, to, 0);
        EXPECT_FALSE(state.shouldAcceptPlaybackFraction(std::nan(""), 1));
        EXPECT_FALSE(state.shouldAcceptPlaybackFraction(std::nullopt, 1));
        EXPECT_TRUE(state.shouldAcceptPlaybackFraction(std::nullopt, 2));
    }
}

TEST(PlaybackScrubState, ATinyMoveOrACommitWithoutBeginStoresNoPendingSeek) {
    // A move of 0.003 stays under the 0.005 tolerance.
    PlaybackScrubState tiny = committed(0.4, 0.403, 0);
    EXPECT_FALSE(tiny.pendingSeek.has_value());
    EXPECT_TRUE(tiny.shouldAcceptPlaybackFraction(0.1, 0));

    // With no origin, commit takes the target as origin and sees a move of 0.
    PlaybackScrubState bare;
    bare.commit(0.7, 0, 2.0);
    EXPECT_EQ(bare, PlaybackScrubState{});
}

TEST(PlaybackScrubState, DraggingRefusesEveryReportAndBeginDropsAPendingSeek) {
    PlaybackScrubState state = committed(0.1, 0.9, 0);
    state.begin(0.9);
    EXPECT_FALSE(state.pendingSeek.has_value());
    for (double now : {0.0, 5.0, 500.0}) EXPECT_FALSE(state.shouldAcceptPlaybackFraction(0.9, now));
}

TEST(PlaybackScrubState, FractionsAreClampedOnBeginAndCommit) {
    PlaybackScrubState state;
    state.begin(-3);
    EXPECT_EQ(state.dragOrigin, 0.0);
    state.commit(1.7, 0, 2.0);
    ASSERT_TRUE(state.pendingSeek.has_value());
    EXPECT_EQ(state.pendingSeek->target, 1.0);
    EXPECT_EQ(state.pendingSeek->expiresAt, 2.0);
}

}  // namespace
}  // namespace mirl
