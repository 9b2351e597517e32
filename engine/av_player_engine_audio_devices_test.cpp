// The engine's device list and device choice, with and without a sound
// server.
#include <gtest/gtest.h>

#include "engine/av_player_engine.h"
#include "platform/dispatch/main_queue.h"
#include "platform/media/testing/sound_server.h"
#include "platform/testing/required_tool.h"

namespace mirl {
namespace {

using platform::media::testing::SoundServer;
using DeviceList = std::vector<std::map<std::string, std::any>>;

// Flattens each entry to "name = description", so one vector comparison checks both texts and the
// order, and a mismatch prints readably. The any_cast throws unless both values are stored as
// std::string.
std::vector<std::string> describe(const DeviceList& devices) {
    std::vector<std::string> result;
    for (const auto& device : devices) {
        result.push_back(std::any_cast<std::string>(device.at("name")) + " = " +
                         std::any_cast<std::string>(device.at("description")));
    }
    return result;
}

TEST(EngineAudioDevicesTest, WithoutASoundServerOnlyAutoIsListed) {
    // The test environment points PULSE_SERVER at a socket that does not exist.
    for (const auto audio :
         {platform::media::PlayerAudio::automatic, platform::media::PlayerAudio::null}) {
        // With automatic there are no server devices to add, and null returns before asking for
        // them, so both end with just the entry that is put in first.
        EXPECT_EQ(describe(AVPlayerEngine::create(audio)->audioDevices()),
                  (std::vector<std::string>{"auto = Auto"}));
    }
}

TEST(EngineAudioDevicesTest, TheServersDevicesFollowAutoAndCanBeChosen) {
    MIRL_REQUIRE_TOOL(SoundServer::isInstalled(), "pulseaudio is not installed");
    SoundServer server;
    ASSERT_TRUE(server.start());
    // The server has to be running before this line, because the engine takes its device list at
    // creation.
    const auto engine = AVPlayerEngine::create();
    EXPECT_EQ(
        describe(engine->audioDevices()),
        (std::vector<std::string>{"auto = Auto", "pulse/first = First", "pulse/second = Second"}));
    struct Case {
        std::string chosen;
        std::string device;
    };
    // "pulse/second" loses its prefix and becomes "second"; a name without that prefix becomes the
    // empty string. Each such case follows a real device, so the empty result shows that the
    // earlier choice was replaced.
    for (const auto& c : {Case{"pulse/second", "second"}, Case{"auto", ""},
                          Case{"pulse/first", "first"}, Case{"coreaudio/first", ""}}) {
        engine->setAudioDevice(c.chosen);
        EXPECT_EQ(engine->avPlayer().audioOutputDevice(), c.device) << c.chosen;
    }
    // Only an engine playing through the server asks it.
    EXPECT_EQ(describe(AVPlayerEngine::create(platform::media::PlayerAudio::null)->audioDevices()),
              (std::vector<std::string>{"auto = Auto"}));
}

}  // namespace
}  // namespace mirl
