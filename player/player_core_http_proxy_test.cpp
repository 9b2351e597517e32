#include <gtest/gtest.h>

#include <cstdlib>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class HTTPProxyTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        if (const char* value = std::getenv("http_proxy")) saved = value;
    }
    void TearDown() override {
        if (saved) {
            ::setenv("http_proxy", saved->c_str(), 1);
        } else {
            ::unsetenv("http_proxy");
        }
        PlayerCoreTest::TearDown();
    }
    static void setProxy(const std::string& value) {
        Preference::set(platform::defaults::Value(value), Preference::Key::httpProxy);
    }
    static std::optional<std::string> environment() {
        const char* value = std::getenv("http_proxy");
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::optional<std::string> saved;
};

TEST_F(HTTPProxyTest, TheEnvironmentFollowsThePreferenceOnlyWhenAsked) {
    ::setenv("http_proxy", "http://inherited:1", 1);
    setProxy("proxy.example:3128");
    PlayerCore::configureHTTPProxy();
    EXPECT_EQ(environment(), "http://proxy.example:3128");
    EXPECT_EQ(lines.back(), "[d] Configured HTTP proxy");

    // Players made and started later leave the environment alone, even
    // with another preference value: other threads may be reading it.
    setProxy("other.example:8080");
    PlayerCore& player = PlayerCore::newPlayerCore();
    player.openURLs({file("/v/a.mp4")}, false);
    nextTurn();
    PlayerCore::newPlayerCore();
    EXPECT_EQ(environment(), "http://proxy.example:3128");

    // An emptied preference clears a value set before, inherited or ours.
    setProxy("");
    lines.clear();
    PlayerCore::configureHTTPProxy();
    EXPECT_EQ(environment(), std::nullopt);
    EXPECT_TRUE(lines.empty());
    ::setenv("http_proxy", "http://inherited:1", 1);
    PlayerCore::configureHTTPProxy();
    EXPECT_EQ(environment(), std::nullopt);
}

}  // namespace
}  // namespace mirl::testing
