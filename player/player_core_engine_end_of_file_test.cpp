// A player over its real controller and engine at the end of a file that
// stays open: it stands paused on the last picture, and every way back into
// the file plays from where it lands (null audio output).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/test_media.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using platform::media::testing::testMediaPath;

class EngineEndOfFileTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        MainQueue::setClock(nullptr);
        PlayerCore::setShell(
            std::make_shared<EnginePlayerShell>(platform::media::PlayerAudio::null));
        player = &PlayerCore::firstPlayer();
        window().isLoaded = true;
    }
    void TearDown() override {
        player->playback().engine().stop();
        RunLoop::runUntilIdle();
        PlayerCoreTest::TearDown();
    }
    RecordingWindow& window() {
        return *static_cast<RecordingPlayerShell&>(PlayerCore::shell())
                    .windows.at(player->playerNumber());
    }
    PlaybackEngine& engine() { return player->playback().engine(); }
    bool waitUntil(const std::function<bool()>& condition) {
        return RunLoop::runUntil(condition, std::chrono::seconds(10));
    }
    // Plays basic.mp4 (4 s) from 3.5 s to its end.
    void playToTheEnd() {
        player->info().setState(PlayerState::loading);
        ASSERT_EQ(player->playback().command(PlaybackCommand::loadfile(),
                                             {testMediaPath("basic.mp4")}, true, Level::debug),
                  0);
        ASSERT_TRUE(waitUntil([&] { return player->info().state() == PlayerState::playing; }));
        player->seekAbsolute(3.5);
        ASSERT_TRUE(waitUntil([&] { return engine().eofReached(); }));
        RunLoop::runUntilIdle();
    }
    double shownPosition() {
        player->syncUI(PlayerCore::SyncUIOption::time);
        return player->info().videoPosition ? player->info().videoPosition->second : -1;
    }

    PlayerCore* player = nullptr;
};

TEST_F(EngineEndOfFileTest, AtTheEndThePlayerStandsPausedOnTheLastPicture) {
    playToTheEnd();
    EXPECT_EQ(player->info().state(), PlayerState::paused);
    EXPECT_TRUE(player->playback().getFlag("pause"));
    EXPECT_NEAR(shownPosition(), 4.0, 0.05);
    // It stays there: nothing plays it on by itself.
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(player->info().state(), PlayerState::paused);
    EXPECT_NEAR(engine().currentTime(), 4.0, 0.1);
}

// Home (its default binding), a click at the start of the seek bar, the
// media controls' position and one press of space.
struct WayBack {
    const char* name;
    std::function<void(PlayerCore&)> go;
};

class EngineWayBackTest : public EngineEndOfFileTest,
                          public ::testing::WithParamInterface<WayBack> {};

TEST_P(EngineWayBackTest, FromTheEndPlaysFromTheStart) {
    playToTheEnd();
    GetParam().go(*player);
    ASSERT_TRUE(waitUntil([&] { return player->info().state() == PlayerState::playing; }));
    EXPECT_FALSE(engine().eofReached());
    // The first second plays, and the time shown is the time playing.
    ASSERT_TRUE(waitUntil([&] { return engine().currentTime() > 0.5; }));
    const double shown = shownPosition();
    EXPECT_GT(shown, 0.4);
    EXPECT_LT(shown, 1.5);
    EXPECT_FALSE(player->playback().getFlag("pause"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EngineWayBackTest,
    ::testing::Values(WayBack{"home_key",
                              [](PlayerCore& p) {
                                  p.playback().command(PlaybackCommand::seek(), {"0", "absolute"},
                                                       false, Logger::Level::debug);
                              }},
                      WayBack{"seek_bar", [](PlayerCore& p) { p.seek(0, false); }},
                      WayBack{"media_controls", [](PlayerCore& p) { p.seekAbsolute(0); }},
                      WayBack{"space", [](PlayerCore& p) { p.togglePause(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineEndOfFileTest, APauseAfterTheEndHoldsThroughASeek) {
    playToTheEnd();
    // The user's own pause wins over the end's: a seek then moves, but does
    // not play.
    player->pause();
    RunLoop::runUntilIdle();
    player->seekAbsolute(1);
    ASSERT_TRUE(waitUntil([&] { return !player->info().isSeeking && !engine().eofReached(); }));
    RunLoop::runFor(std::chrono::milliseconds(300));
    EXPECT_EQ(player->info().state(), PlayerState::paused);
    EXPECT_NEAR(engine().currentTime(), 1.0, 0.05);
    EXPECT_NEAR(shownPosition(), 1.0, 0.05);
}

}  // namespace
}  // namespace mirl::testing
