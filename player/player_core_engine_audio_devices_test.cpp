// A player's output device over its real controller and engine, against a
// private sound server with the sinks "first" and "second".
#include <gtest/gtest.h>

#include <chrono>

#include "platform/dispatch/run_loop.h"
#include "platform/media/testing/sound_server.h"
#include "platform/media/testing/test_media.h"
#include "platform/testing/required_tool.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

using platform::dispatch::MainQueue;
using platform::dispatch::RunLoop;
using platform::media::testing::SoundServer;
using platform::media::testing::testMediaPath;

// Each test sets the audioDevice preference first and makes the player afterwards, because the
// device is chosen when the player starts.
class EngineAudioDeviceTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        MIRL_REQUIRE_TOOL(SoundServer::isInstalled(), "pulseaudio is not installed");
        ASSERT_TRUE(server.start());
        // Sound sent to "auto" lands here, which the test with the missing device relies on.
        server.setDefaultSink("first");
        MainQueue::setClock(nullptr);
        PlayerCore::setShell(
            std::make_shared<EnginePlayerShell>(platform::media::PlayerAudio::automatic));
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, and then there is no player yet.
        if (player) {
            // The engine stops and its queued work runs out while the player still exists; the
            // base class cleans up after that.
            player->playback().engine().stop();
            RunLoop::runUntilIdle();
        }
        PlayerCoreTest::TearDown();
    }
    void play(const std::string& clip) {
        // The file goes straight to the playback, past the player's own opening, so the loading
        // state is set by hand.
        player->info().setState(PlayerState::loading);
        player->playback().setFlag("pause", false, Logger::Level::debug);
        // A failed assertion leaves only play(), not the test that called it.
        ASSERT_GE(player->playback().command(PlaybackCommand::loadfile(), {testMediaPath(clip)},
                                             true, Logger::Level::debug),
                  0);
    }
    std::vector<std::string> deviceNames() const {
        std::vector<std::string> names;
        for (const auto& device : player->getAudioDevices()) names.push_back(device.name());
        return names;
    }
    // Runs the main queue while the sound server is watched.
    bool playsOnlyOn(const std::string& sink) {
        // The whole map must match: one stream on this sink and none on another. During a move,
        // {first: 1, second: 1} does not count yet, so the wait goes on until the old stream is
        // gone, for ten seconds at most.
        return RunLoop::runUntil(
            [&] {
                return server.streamsBySink() == std::map<std::string, int>{{sink, 1}};
            },
            std::chrono::seconds(10));
    }

    SoundServer server;
    // Not owned; null until the test makes its player.
    PlayerCore* player = nullptr;
};

TEST_F(EngineAudioDeviceTest, APlayerStartsOnTheConfiguredDeviceAndMovesWhenAskedTo) {
    Preference::set(platform::defaults::Value(std::string("pulse/second")),
                    Preference::Key::audioDevice);
    player = &PlayerCore::firstPlayer();
    // The engine's names are the sink names behind "pulse/", with "auto" in front.
    EXPECT_EQ(deviceNames(), (std::vector<std::string>{"auto", "pulse/first", "pulse/second"}));
    play("long.mp4");
    EXPECT_TRUE(playsOnlyOn("second"));

    player->setAudioDevice("pulse/first");
    EXPECT_TRUE(playsOnlyOn("first"));
    // Only the engine's setting is checked here, not the sink that plays.
    player->setAudioDevice("auto");
    EXPECT_EQ(player->playback().getString("audio-device"), "auto");
}

TEST_F(EngineAudioDeviceTest, AConfiguredDeviceThatIsGonePlaysOnTheDefault) {
    Preference::set(platform::defaults::Value(std::string("pulse/unplugged")),
                    Preference::Key::audioDevice);
    player = &PlayerCore::firstPlayer();
    // "pulse/unplugged" matches no sink, so the player has fallen back to "auto" before anything
    // is loaded.
    EXPECT_EQ(player->playback().getString("audio-device"), "auto");
    play("long.mp4");
    EXPECT_TRUE(playsOnlyOn("first"));
}

}  // namespace
}  // namespace mirl::testing
