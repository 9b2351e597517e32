/*
 * Puts players into states from which a change is refused, or in which the engine reports idle
 * during shutdown, and checks that nothing follows. Each round resets the registry, installs a new
 * shell and walks a path of states, so one round cannot affect the next. The transcript and log
 * lines are cleared after that walk, which leaves them holding what the step under test caused.
 */
#include <gtest/gtest.h>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using StateGuardTest = PlayerCoreTest;

// A refused change is only a log line of the player: the old state stays
// and nothing that follows a real change (sleep, Now Playing) happens.
TEST_F(StateGuardTest, ARefusedChangeKeepsTheOldStateAndRefreshesNothing) {
    struct Case {
        // The steps must be allowed changes themselves, since they are applied with the same
        // setState that is being tested.
        std::vector<PlayerState> path;
        PlayerState refused;
    };
    const Case cases[] = {
        {{PlayerState::loading}, PlayerState::idle},
        {{PlayerState::stopping}, PlayerState::playing},
        {{PlayerState::stopping}, PlayerState::paused},
        {{PlayerState::shuttingDown}, PlayerState::idle},
        {{PlayerState::shuttingDown, PlayerState::shutDown}, PlayerState::idle},
        {{PlayerState::shuttingDown, PlayerState::shutDown}, PlayerState::playing},
    };
    for (const auto& c : cases) {
        // The order matters: the old players go first, and the new shell is installed before
        // firstPlayer creates the player that will use it.
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore& player = PlayerCore::firstPlayer();
        shell->mainPlayer = &player;
        for (auto step : c.path) player.info().setState(step);
        // Read back from the player and reused in the expected text: the path ending in loading
        // gives "from loading to idle".
        const PlayerState before = player.info().state();
        const std::string change =
            "from " + std::string(name(before)) + " to " + std::string(name(c.refused));
        SCOPED_TRACE(change);
        shell->transcript.clear();
        lines.clear();
        player.info().setState(c.refused);
        EXPECT_EQ(player.info().state(), before);
        EXPECT_EQ(lines, (Lines{"[e] Blocked attempt to change state " + change}));
        EXPECT_TRUE(shell->transcript.empty());
        // Asking again is refused again, with its own line.
        player.info().setState(c.refused);
        EXPECT_EQ(player.info().state(), before);
        // The lines were not cleared between the two attempts, so two entries mean one for each
        // attempt.
        EXPECT_EQ(lines.size(), 2u);
    }
}

// The engine reports idle as it shuts down, on every quit: that report is
// expected and must neither try the blocked change nor open anything.
TEST_F(StateGuardTest, TheIdleReportOfAShutdownLeavesTheStateAlone) {
    const std::vector<PlayerState> paths[] = {
        {PlayerState::playing, PlayerState::shuttingDown},
        {PlayerState::playing, PlayerState::shuttingDown, PlayerState::shutDown},
    };
    for (const auto& path : paths) {
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore& player = PlayerCore::firstPlayer();
        shell->mainPlayer = &player;
        for (auto step : path) player.info().setState(step);
        SCOPED_TRACE(name(path.back()));
        // A waiting URL gives the idle report something it could open; without it the search for
        // loadFile below would prove little.
        player.pendingUrl = MediaURL{"file:///v/next.mp4"};
        int stopped = 0;
        // The callback refers to the local counter, so the observer has to be removed before the
        // round ends.
        const auto observer = NotificationCenter::defaultCenter()->addObserver(
            notification_names::mirlPlayerStopped(), [&](const Notification&) { ++stopped; });
        shell->transcript.clear();
        lines.clear();

        player.idleActiveChanged();
        // Runs the queued work, so that an effect put off to a later turn is caught too.
        nextTurn();
        NotificationCenter::defaultCenter()->removeObserver(observer);

        EXPECT_EQ(player.info().state(), path.back());
        // Lines of other levels are accepted; an error line would mean that the blocked change had
        // been tried.
        for (const auto& line : lines) EXPECT_FALSE(line.starts_with("[e]")) << line;
        EXPECT_EQ(stopped, 0);
        for (const auto& line : shell->transcript) {
            EXPECT_EQ(line.find("loadFile"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace mirl::testing
