#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class KeyBindingsTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        folder = caseFolder("mirl-core-keys-");
        std::filesystem::create_directories(folder / "input_conf");
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        PlayerCoreTest::TearDown();
    }
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    std::vector<std::string> installedActions() const {
        std::vector<std::string> actions;
        for (const auto& binding : shell->menuKeyEquivalents.back()) {
            actions.push_back(binding.rawKey() + " " + binding.rawAction());
        }
        return actions;
    }

    std::filesystem::path folder;
};

TEST_F(KeyBindingsTest, LaterBindingsReplaceEarlierOnesInTheirPlace) {
    std::vector<std::any> posted;
    const auto center = NotificationCenter::defaultCenter();
    const auto observer =
        center->addObserver(notification_names::mirlGlobalKeyBindingsChanged(),
                            [&](const auto& note) { posted.push_back(note.object); });
    PlayerCore::setKeyBindings({
        KeyMapping("default-bindings", "start", false, std::nullopt),
        KeyMapping("a", "seek 5", false, std::nullopt),
        KeyMapping("b", "{default} seek -5", false, std::nullopt),
        KeyMapping("c", "{encode} quit", false, std::nullopt),
        KeyMapping("a", "seek 10", false, std::nullopt),
    });
    EXPECT_EQ(installedActions(), (std::vector<std::string>{"a seek 10", "b seek -5"}));
    EXPECT_EQ(PlayerCore::keyBindings().size(), 2u);
    EXPECT_TRUE(logged("[v] Skipping line: \"default-bindings start\""));
    EXPECT_TRUE(logged("[v] Skipping binding from section \"encode\": c"));
    EXPECT_TRUE(logged("[d] Set key bindings (5 mappings)"));
    center->removeObserver(observer);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::any_cast<std::vector<KeyMapping>>(posted[0]).size(), 2u);
}

TEST_F(KeyBindingsTest, AMissingConfigurationFallsBackToTheBuiltInOne) {
    // The registry writes the built-in configuration out itself.
    InputConfigRegistry configs(folder / "input_conf", folder / "builtin.conf");
    const auto builtIn = KeyMapping::parseInputConf((folder / "builtin.conf").string());
    ASSERT_TRUE(builtIn.has_value());
    const auto builtInCount = builtIn->size();
    write(folder / "input_conf" / "mine.conf", "x quit\n");
    Preference::set(platform::defaults::Value("mine"), Preference::Key::currentInputConfigName);
    PlayerCore::loadKeyBindings(configs);
    EXPECT_EQ(installedActions(), (std::vector<std::string>{"x quit"}));

    std::filesystem::remove(folder / "input_conf" / "mine.conf");
    PlayerCore::loadKeyBindings(configs);
    EXPECT_EQ(installedActions().size(), builtInCount);
    EXPECT_EQ(installedActions().front(), "SPACE cycle pause");
    Preference::set(platform::defaults::Value("Mirl Default"),
                    Preference::Key::currentInputConfigName);
    PlayerCore::loadKeyBindings(configs);
    EXPECT_EQ(installedActions().size(), builtInCount);
}

}  // namespace
}  // namespace mirl::testing
