/*
 * Checks how the player turns the engine's "audio-device-list" node into its list of output
 * devices, how the audioDevice setting is applied when a player is made, and when plugin input
 * falls through to its default handler. Device lists go into the playback's nodes or, for a player
 * not made yet, into the shell's nextDevices. Results are read back through getAudioDevices(), the
 * log lines and the commands the shell recorded for a player.
 */
#include <gtest/gtest.h>

#include "player/plugin_input_manager.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

DeviceList deviceList(const std::vector<std::pair<std::string, std::string>>& devices) {
    DeviceList list;
    for (const auto& [name, description] : devices) {
        // Both values are std::string on purpose: the list type admits other values too, and an
        // entry with a number as its description yields no device.
        list.push_back({{"name", name}, {"description", description}});
    }
    return list;
}

std::vector<std::string> names(const std::vector<PlaybackAudioDevice>& devices) {
    std::vector<std::string> result;
    for (const auto& device : devices) result.push_back(device.name());
    return result;
}

class AudioDevicesTest : public FirstPlayerTest {
  protected:
    void SetUp() override {
        FirstPlayerTest::SetUp();
        // Drops what the base set-up recorded, because the tests compare the log lines as a whole.
        shell->transcript.clear();
        lines.clear();
    }
};

TEST(PlaybackAudioDeviceTest, DescriptionDriverAndConversion) {
    const PlaybackAudioDevice missing("Speakers", "coreaudio/X", true);
    EXPECT_EQ(missing.description(), "[Speakers (missing)] coreaudio/X");
    EXPECT_EQ(PlaybackAudioDevice("Speakers", "coreaudio/X", false).description(),
              "[Speakers] coreaudio/X");
    EXPECT_EQ(missing.driver(), "coreaudio");
    EXPECT_EQ(PlaybackAudioDevice("B", "avfoundation/B", false).driver(), "avfoundation");

    // Conversion swaps the part before the slash and keeps the description: "coreaudio/X" becomes
    // "avfoundation/X".
    const PlaybackAudioDevice converted(missing, "avfoundation");
    EXPECT_EQ(converted, PlaybackAudioDevice("Speakers", "avfoundation/X", false));

    const PlaybackAudioDevice plain("X", "X", false);
    EXPECT_FALSE(plain.driver().has_value());
    // With no driver to replace, the new one is put in front: "X" becomes "coreaudio/X".
    EXPECT_EQ(PlaybackAudioDevice(plain, "coreaudio").name(), "coreaudio/X");
    // Only a whole prefix names a driver.
    EXPECT_FALSE(PlaybackAudioDevice("", "coreaudioX", false).driver().has_value());
}

TEST_F(AudioDevicesTest, TheSwitchedOffDriversDevicesAreLeftOut) {
    playback->nodes["audio-device-list"] =
        deviceList({{"auto", "Auto"}, {"coreaudio/A", "Device A"}, {"avfoundation/B", "Device B"}});
    // "auto" has no driver prefix, so it passes whichever driver is switched on.
    EXPECT_EQ(names(player->getAudioDevices()), (Lines{"auto", "coreaudio/A"}));
    EXPECT_EQ(lines, (Lines{"[v] Ignored audio device due to audio driver setting:\n "
                            "[Device B] avfoundation/B"}));

    // The setting selects one driver instead of adding a second: coreaudio/A now drops out. The
    // same player shows the change on its next call.
    setPreference(Preference::Key::audioDriverEnableAVFoundation, true);
    EXPECT_EQ(names(player->getAudioDevices()), (Lines{"auto", "avfoundation/B"}));
    EXPECT_EQ(player->getAudioDevices()[1],
              PlaybackAudioDevice("Device B", "avfoundation/B", false));
}

TEST_F(AudioDevicesTest, ANodeThatIsNoListOfTextMapsGivesNoDevices) {
    // In order: an empty node, plain text, an entry whose description is a number, and a list of
    // another C++ type. std::any matches on the exact type, so the last one fails although its
    // text reads the same.
    const std::vector<std::any> nodes{
        std::any(), std::any(std::string("auto")),
        std::any(DeviceList{{{"name", std::string("auto")}, {"description", 1}}}),
        std::any(std::vector<std::map<std::string, std::string>>{{{"name", "auto"}}})};
    for (const auto& node : nodes) {
        playback->nodes["audio-device-list"] = node;
        EXPECT_TRUE(player->getAudioDevices().empty());
    }
}

// The start-up check: a configured device that is listed is asked for, one
// that is not leaves the player on "auto"; the setting itself stays.
TEST_F(AudioDevicesTest, APlayerStartsOnTheConfiguredDeviceOrOnAutoWhenItIsMissing) {
    struct Case {
        std::string configured;
        std::any devices;
        // Only the audio-device commands; empty means that the engine is sent none, as when "auto"
        // is configured and listed.
        Lines sent;
    };
    const std::vector<Case> cases{
        {"auto", deviceList({{"auto", "Auto"}}), {}},
        {"pulse/usb",
         deviceList({{"auto", "Auto"}, {"pulse/usb", "USB"}}),
         {"setString audio-device \"pulse/usb\""}},
        {"pulse/usb", deviceList({{"auto", "Auto"}}), {"setString audio-device \"auto\""}},
        {"pulse/usb", std::any(), {"setString audio-device \"auto\""}},
        // Even "auto" is checked against the list.
        {"auto", std::any(), {"setString audio-device \"auto\""}},
    };
    for (const auto& c : cases) {
        Preference::set(platform::defaults::Value(c.configured), Preference::Key::audioDevice);
        // Players are numbered from 0, so the count before the call is the new player's number.
        // This holds only if newPlayerCore() really adds a player.
        const int number = static_cast<int>(PlayerCore::playerCores().size());
        // The engine's list is known before the player starts its engine.
        shell->nextDevices = c.devices;
        PlayerCore::newPlayerCore();
        Lines sent;
        for (const auto& line : shell->linesOf(number)) {
            if (line.starts_with("setString audio-device")) sent.push_back(line);
        }
        EXPECT_EQ(sent, c.sent) << c.configured;
        EXPECT_EQ(Preference::string(Preference::Key::audioDevice), c.configured);
        // Keep the player busy so the next case gets a new one.
        PlayerCore::playerCores().back()->info().setState(PlayerState::playing);
    }
    // Looked up once after the loop, for the cases in which "pulse/usb" was not listed.
    EXPECT_TRUE(
        logged("[d] Audio device configured in settings not found, will default to auto:\n"
               "  pulse/usb"));
}

// A handler that answers true ends the input there; false, or no handler, passes it on to the
// default if one was given. So false with a default records "handler", then "default".
TEST_F(AudioDevicesTest, TheDefaultInputHandlerRunsOnlyForUnhandledInput) {
    struct Case {
        std::optional<bool> handlerAnswer;  // none: no handler
        bool withDefault;
        Lines calls;
    };
    for (const auto& c : {Case{true, true, {"handler"}}, Case{false, true, {"handler", "default"}},
                          Case{std::nullopt, true, {"default"}}, Case{std::nullopt, false, {}},
                          Case{false, false, {"handler"}}}) {
        Lines calls;
        // Left empty, the function stands for a handler that was not given.
        std::function<bool()> handler;
        if (c.handlerAnswer) {
            handler = [&calls, answer = *c.handlerAnswer] {
                calls.push_back("handler");
                return answer;
            };
        }
        std::function<void()> defaultHandler;
        if (c.withDefault) defaultHandler = [&calls] { calls.push_back("default"); };
        PluginInputManager::handle("a", PluginInputManager::Event::keyDown, *player, {}, handler,
                                   defaultHandler);
        // Compared straight after the call, so both handlers must run inside handle() and not in a
        // later turn.
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace mirl::testing
