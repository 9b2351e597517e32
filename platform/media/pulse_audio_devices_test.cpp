// Device listing and device choice against a private sound server with two
// null sinks, started for each case.
#include <gtest/gtest.h>

#include "platform/media/audio_devices.h"
#include "platform/media/player.h"
#include "platform/media/testing/sound_server.h"
#include "platform/media/testing/test_media.h"
#include "platform/media/testing/wait_until.h"
#include "platform/testing/required_tool.h"

namespace mirl::platform::media {
namespace {

using namespace std::chrono_literals;
using testing::SoundServer;
using testing::waitUntil;

class SoundServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MIRL_REQUIRE_TOOL(SoundServer::isInstalled(), "pulseaudio is not installed");
        ASSERT_TRUE(server.start()) << "the sound server did not start";
    }
    // Being a fixture member, the server outlives a Player that is local to a test body.
    SoundServer server;
};

TEST_F(SoundServerTest, TheServersDevicesAreListedInItsOrder) {
    // Comparing whole vectors checks order and count as well as each name and description.
    EXPECT_EQ(audioOutputDevices(),
              (std::vector<AudioDevice>{{"first", "First"}, {"second", "Second"}}));
}

TEST_F(SoundServerTest, AudioPlaysOnTheChosenDeviceAndFollowsTheChoice) {
    // The default is set to the sink that is not chosen, so sound on "first" can only come from
    // the choice.
    server.setDefaultSink("second");
    Player player(PlayerAudio::automatic);
    player.setAudioOutputDevice("first");
    auto item = PlayerItem::make(Asset::make(testing::testMediaPath("long.mp4")));
    player.replaceCurrentItem(item);
    player.play();
    // The sinks are looked at only once the clock has moved, since before that no sound need have
    // reached the server.
    ASSERT_TRUE(waitUntil([&] { return player.currentTime().seconds() > 0.2; }, 10s));
    EXPECT_EQ(player.statistics().audioOutput, "pulse");
    EXPECT_TRUE(server.playsOnlyOn("first"));

    // A device that went away: the default one plays rather than nothing.
    player.setAudioOutputDevice("unplugged");
    EXPECT_TRUE(server.playsOnlyOn("second"));
    // Measured after the switch, so the wait proves that playback goes on: from 0.5 s it has to
    // pass 0.7 s.
    const double before = player.currentTime().seconds();
    EXPECT_TRUE(waitUntil([&] { return player.currentTime().seconds() > before + 0.2; }, 10s));
    player.replaceCurrentItem(nullptr);
}

}  // namespace
}  // namespace mirl::platform::media
