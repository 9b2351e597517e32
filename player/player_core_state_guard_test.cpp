#include <gtest/gtest.h>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using StateGuardTest = PlayerCoreTest;

// A refused change is only a log line of the player: the old state stays
// and nothing that follows a real change (sleep, Now Playing) happens.
TEST_F(StateGuardTest, ARefusedChangeKeepsTheOldStateAndRefreshesNothing) {
    struct Case {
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
        PlayerCore::resetForTesting();
        shell = std::make_shared<RecordingPlayerShell>();
        PlayerCore::setShell(shell);
        PlayerCore& player = PlayerCore::firstPlayer();
        shell->mainPlayer = &player;
        for (auto step : c.path) player.info().setState(step);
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
        EXPECT_EQ(lines.size(), 2u);
    }
}

}  // namespace
}  // namespace mirl::testing
