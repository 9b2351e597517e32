/*
 * Exercises the static PlayerCore functions that find, reuse or create players, then the A-B loop
 * points, the background task tickets and the logging of a refused state change. The tests set
 * preferences and player states, call one of these functions, and compare player numbers,
 * addresses or what the recording shell holds for that player. The registry is shared through
 * static functions, so expected numbers such as 0, 1 and 2 rely on a test beginning with no
 * players.
 */
#include <gtest/gtest.h>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using RegistryTest = PlayerCoreTest;

TEST_F(RegistryTest, TheFirstPlayerIsNumberZeroAndStartsItsEngine) {
    setPreference(Preference::Key::alwaysOpenInNewWindow, false);
    PlayerCore& first = PlayerCore::activeOrNew();
    EXPECT_EQ(first.playerNumber(), 0);
    EXPECT_EQ(first.label(), "0");
    EXPECT_EQ(first.subsystem().rawValue, "player0");
    EXPECT_EQ(first.cacheWriteQueue().label(), "MirlPlayerCoreCacheWrite0");
    EXPECT_EQ(first.thumbnailQueue().label(), "MirlPlayerCoreThumbnailTask0");
    // A player starts its engine in the Subtitles pane's encoding.
    EXPECT_EQ(shell->linesOf(0),
              (std::vector<std::string>{"playbackInit", "setString sub-codepage \"auto\""}));
    // Addresses are compared, so an equal but separate player would fail here.
    EXPECT_EQ(&PlayerCore::activeOrNew(), &first);
    EXPECT_EQ(first.info().state(), PlayerState::idle);
}

TEST_F(RegistryTest, IdlePlayersAreReusedUnlessABackgroundTaskHoldsThem) {
    setPreference(Preference::Key::alwaysOpenInNewWindow, true);
    PlayerCore& first = PlayerCore::activeOrNew();
    EXPECT_EQ(&PlayerCore::activeOrNew(), &first);
    // A held ticket makes the player count as taken although its state is still idle, so the next
    // request creates number 1. That one is then set to playing, which leaves no free player and
    // leads to number 2.
    first.backgroundFileTaskTracker.activeTicket = 4;
    PlayerCore& second = PlayerCore::newPlayerCore();
    EXPECT_EQ(second.playerNumber(), 1);
    EXPECT_EQ(second.label(), "1");
    second.info().setState(PlayerState::playing);
    EXPECT_EQ(PlayerCore::newPlayerCore().playerNumber(), 2);
    EXPECT_EQ(PlayerCore::playerCores().size(), 3u);
}

TEST_F(RegistryTest, NonIdleListsBusyPlayersInCreationOrder) {
    PlayerCore& a = PlayerCore::firstPlayer();
    a.info().setState(PlayerState::paused);
    PlayerCore& b = PlayerCore::newPlayerCore();
    PlayerCore& c = PlayerCore::newPlayerCore();
    c.info().setState(PlayerState::playing);
    (void)b;
    // Paused counts as busy, so a is listed. b was never given a state and is left out.
    EXPECT_EQ(PlayerCore::nonIdle(), (std::vector<PlayerCore*>{&a, &c}));
}

TEST_F(RegistryTest, ActiveAndLastActiveFallBack) {
    PlayerCore& first = PlayerCore::active();
    EXPECT_EQ(first.playerNumber(), 0);
    EXPECT_EQ(&PlayerCore::lastActive(), &first);
    PlayerCore& other = PlayerCore::newPlayerCore();
    other.info().setState(PlayerState::playing);
    shell->mainPlayer = &other;
    EXPECT_EQ(&PlayerCore::active(), &other);
    // The main player is still other at this point, so this shows that lastActive follows the
    // explicit setting and not the main player.
    PlayerCore::setLastActive(first);
    EXPECT_EQ(&PlayerCore::lastActive(), &first);
}

TEST_F(RegistryTest, MenuActionsInvertTheNewWindowPreferenceWhenAlternative) {
    PlayerCore& first = PlayerCore::firstPlayer();
    // The player must be busy: an idle one could be reused for the new-window choice, and the rows
    // expecting another player would fail.
    first.info().setState(PlayerState::playing);
    struct Case {
        bool newWindow, alternative, expectActive;
    };
    // The active player is expected when both flags are equal. With the preference on and
    // alternative on, the two cancel out; with one of them on, another player is chosen.
    for (const auto& c : {Case{true, true, true}, Case{true, false, false},
                          Case{false, false, true}, Case{false, true, false}}) {
        setPreference(Preference::Key::alwaysOpenInNewWindow, c.newWindow);
        PlayerCore& chosen = PlayerCore::activeOrNewForMenuAction(c.alternative);
        EXPECT_EQ(&chosen == &first, c.expectActive) << c.newWindow << c.alternative;
    }
}

TEST_F(RegistryTest, LoopPointsAreWrittenOnlyForTheirStatus) {
    PlayerCore& player = PlayerCore::firstPlayer();
    auto& playback = *shell->playbacks[0];
    // No status has been set yet, so the value 3 must not reach the engine.
    player.setAbLoopA(3);
    EXPECT_FALSE(playback.doubles.contains("ab-loop-a"));
    player.info().abLoopStatus = PlaybackInfo::LoopStatus::aSet;
    player.setAbLoopB(9);
    EXPECT_FALSE(playback.doubles.contains("ab-loop-b"));
    // A point at 0 is written as 0.000001. Point B is still unwritten, so the loop does not count
    // as active yet.
    player.setAbLoopA(0);
    EXPECT_EQ(playback.doubles["ab-loop-a"], 0.000001);
    EXPECT_FALSE(player.isABLoopActive());
    player.info().abLoopStatus = PlaybackInfo::LoopStatus::bSet;
    player.setAbLoopB(9);
    EXPECT_TRUE(player.isABLoopActive());
    // Both points stay written here; a loop count of "0" is enough to make the loop inactive.
    playback.strings["ab-loop-count"] = "0";
    EXPECT_FALSE(player.isABLoopActive());
}

TEST_F(RegistryTest, TrackerFinishesOnlyItsOwnTicket) {
    BackgroundFileTaskTracker tracker{7};
    // A late task with ticket 6 must not release the hold of ticket 7.
    EXPECT_FALSE(tracker.finish(6));
    EXPECT_EQ(tracker.activeTicket, 7);
    EXPECT_TRUE(tracker.finish(7));
    EXPECT_FALSE(tracker.activeTicket.has_value());
    BackgroundFileTaskGate gate;
    EXPECT_TRUE(gate.isCurrent(0));
    // Advancing makes the earlier ticket 0 stale at once.
    const auto ticket = gate.advance();
    EXPECT_FALSE(gate.isCurrent(0));
    EXPECT_TRUE(gate.isCurrent(ticket));
}

TEST_F(RegistryTest, BlockedStateChangesAreLoggedUnderThePlayer) {
    PlayerCore& player = PlayerCore::firstPlayer();
    player.info().setState(PlayerState::loading);
    player.info().setState(PlayerState::idle);
    EXPECT_EQ(player.info().state(), PlayerState::loading);
    EXPECT_TRUE(logged("[e] Blocked attempt to change state from loading to idle"));
}

}  // namespace
}  // namespace mirl::testing
