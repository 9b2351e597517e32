// A player over its real controller and engine remembers where it was
// stopped and goes on there when the same file is opened again (null audio
// output).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/utility_directories.h"
#include "foundation/utility_resume_positions.h"
#include "platform/dispatch/run_loop.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/forty_five_second_clip.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;

class EngineResumeTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        MainQueue::setClock(nullptr);
        // The resume folder is resolved once per process, under this.
        scratch = fs::temp_directory_path() / ("mirl-player-resume-" + std::to_string(::getpid()));
        fs::remove_all(scratch);
        ::setenv("XDG_DATA_HOME", (scratch / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        setPreference(Preference::Key::incognitoMode, false);
        PlayerCore::setShell(
            std::make_shared<EnginePlayerShell>(platform::media::PlayerAudio::null));
        player = &PlayerCore::firstPlayer();
    }
    void TearDown() override {
        player->playback().engine().stop();
        RunLoop::runUntilIdle();
        PlayerCoreTest::TearDown();
        fs::remove_all(scratch);
    }
    PlaybackEngine& engine() { return player->playback().engine(); }
    std::string stored(const std::string& path) {
        std::ifstream stream(Utility::watchLaterURL() / Utility::mirlResumeMd5(path));
        std::stringstream text;
        text << stream.rdbuf();
        return text.str();
    }
    void open(const std::string& path) {
        player->info().setState(PlayerState::loading);
        ASSERT_EQ(player->playback().command(PlaybackCommand::loadfile(), {path}, true,
                                             Logger::Level::debug),
                  0);
        ASSERT_TRUE(RunLoop::runUntil([&] { return isLoaded(player->info().state()); },
                                      std::chrono::seconds(10)));
    }

    PlayerCore* player = nullptr;
    fs::path scratch;
};

TEST_F(EngineResumeTest, StoppingAt42Point5WritesItAndReopeningResumesThere) {
    const auto path = fortyFiveSecondClip();
    open(path);
    ASSERT_EQ(player->playback().command(PlaybackCommand::seek(), {"42.5", "absolute+exact"}, true,
                                         Logger::Level::debug),
              0);
    ASSERT_TRUE(RunLoop::runUntil(
        [&] { return std::abs(engine().currentTime() - 42.5) < 0.01 && !player->info().isSeeking; },
        std::chrono::seconds(10)));
    player->pause();
    player->stop();
    RunLoop::runUntilIdle();

    EXPECT_EQ(stored(path), "start=42.5\n");

    open(path);
    ASSERT_TRUE(RunLoop::runUntil([&] { return engine().currentTime() >= 42.4; },
                                  std::chrono::seconds(10)));
    EXPECT_NEAR(engine().currentTime(), 42.5, 0.2);
}

// A player ended before its file has loaded has played nothing of it: the
// position stored by an earlier launch must outlive it, not become 0.
TEST_F(EngineResumeTest, StoppingBeforeTheFileHasLoadedKeepsTheStoredPosition) {
    const auto path = fortyFiveSecondClip();
    // Made on its first use in the process; an earlier test's end removed it.
    fs::create_directories(Utility::watchLaterURL());
    ASSERT_TRUE(Utility::writeWatchLaterConfig("start=42.5\n", Utility::mirlResumeMd5(path)));
    player->info().setState(PlayerState::loading);
    ASSERT_EQ(
        player->playback().command(PlaybackCommand::loadfile(), {path}, true, Logger::Level::debug),
        0);
    ASSERT_FALSE(isLoaded(player->info().state())) << name(player->info().state());
    player->stop();
    RunLoop::runUntilIdle();
    EXPECT_EQ(stored(path), "start=42.5\n");

    // Stopped while the resume seek is still on its way, it stores where
    // that seek goes.
    open(path);
    player->stop();
    RunLoop::runUntilIdle();
    const auto text = stored(path);
    ASSERT_TRUE(text.starts_with("start=")) << text;
    EXPECT_NEAR(std::stod(text.substr(6)), 42.5, 0.5) << text;
}

}  // namespace
}  // namespace mirl::testing
