/*
 * Runs a player over the real ControllerPlayback with a fake engine beneath it. Commands travel
 * from the player through the controller into the engine's recorded calls. The tests play the
 * engine's part in the other direction by calling the controller's engineDid methods, and settle()
 * then lets the queued work reach the player.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "player/controller_playback.h"
#include "player/testing/fake_playback_engine.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

// The shell's players run the real controller over a recording engine.
class ControllerShell : public RecordingPlayerShell {
  public:
    std::map<int, std::shared_ptr<FakePlaybackEngine>> engines;
    // Not owned: each pointer is valid only while the playback handed out by makePlayback() lives.
    std::map<int, ControllerPlayback*> controllers;

    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        auto engine = std::make_shared<FakePlaybackEngine>();
        engines[player.playerNumber()] = engine;
        auto playback = std::make_unique<ControllerPlayback>(player, engine);
        controllers[player.playerNumber()] = playback.get();
        return playback;
    }
};

class PlayerOverControllerTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        // The process id keeps test runs that go on side by side out of each other's folders.
        scratch = std::filesystem::temp_directory_path() /
                  ("mirl-core-controller-" + std::to_string(::getpid()));
        std::filesystem::remove_all(scratch);
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        controllerShell = std::make_shared<ControllerShell>();
        // Must come before a test first asks for a player, since the shell's makePlayback()
        // supplies the playback.
        PlayerCore::setShell(controllerShell);
    }
    void TearDown() override {
        PlayerCore::resetForTesting();
        std::filesystem::remove_all(scratch);
        PlayerCoreTest::TearDown();
    }
    // One turn's work may post more for the next, so a single turn is not enough; five is a fixed
    // allowance, not a wait for an empty queue.
    void settle() {
        for (int i = 0; i < 5; ++i) nextTurn();
    }

    std::filesystem::path scratch;
    std::shared_ptr<ControllerShell> controllerShell;
};

TEST_F(PlayerOverControllerTest, AnOpenedFileReachesTheEngineAndItsReportsMoveThePlayer) {
    PlayerCore& player = PlayerCore::firstPlayer();
    auto& engine = *controllerShell->engines[0];
    auto& controller = controllerShell->controllers[0]->controller();
    // Forgets the calls made while the player started, so that only those of the opening are
    // searched.
    engine.calls.clear();

    EXPECT_EQ(player.openURLs({file("/v/a.mp4")}, false), 1);
    // The file is accepted at once, but the load reaches the engine only in a later turn.
    EXPECT_TRUE(std::none_of(engine.calls.begin(), engine.calls.end(),
                             [](const auto& call) { return call.starts_with("load("); }));
    settle();
    EXPECT_TRUE(std::any_of(engine.calls.begin(), engine.calls.end(), [](const auto& call) {
        return call.starts_with("load(url=file:///v/a.mp4,");
    }));

    // The fake engine reports nothing here by itself; the start is reported before the load, as
    // the player needs both to be playing.
    controller.engineDidStartFile("/v/a.mp4");
    controller.engineDidLoadFile();
    settle();
    EXPECT_EQ(player.info().state(), PlayerState::playing);
    EXPECT_FALSE(player.backgroundTaskInUse());

    // Stopping takes two steps: stop() leaves the player in stopping, and it is idle only after
    // the end of the file and the idle change have been reported.
    player.stop();
    EXPECT_EQ(player.info().state(), PlayerState::stopping);
    controller.engineDidEndFile(true);
    settle();
    player.idleActiveChanged();
    EXPECT_EQ(player.info().state(), PlayerState::idle);
}

TEST_F(PlayerOverControllerTest, AShutdownEndsInShutDownWithoutQuittingTheApplication) {
    PlayerCore& player = PlayerCore::firstPlayer();
    player.shutdown();
    settle();
    EXPECT_EQ(player.info().state(), PlayerState::shutDown);
    EXPECT_TRUE(logged("[d] Player has shutdown"));
    EXPECT_TRUE(std::none_of(controllerShell->transcript.begin(), controllerShell->transcript.end(),
                             [](const auto& line) { return line == "shell: terminate"; }));
}

}  // namespace
}  // namespace mirl::testing
