#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

class HTTPProxyTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        if (const char* value = std::getenv("http_proxy")) saved = value;
        if (const char* value = std::getenv("no_proxy")) savedNoProxy = value;
    }
    void TearDown() override {
        restore("http_proxy", saved);
        restore("no_proxy", savedNoProxy);
        PlayerCoreTest::TearDown();
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    static void setProxy(const std::string& value) {
        Preference::set(platform::defaults::Value(value), Preference::Key::httpProxy);
    }
    static std::optional<std::string> environment() {
        const char* value = std::getenv("http_proxy");
        return value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::optional<std::string> saved;
    std::optional<std::string> savedNoProxy;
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

    // An emptied preference leaves the environment as the desktop set it.
    ::setenv("http_proxy", "http://desktop.example:3128", 1);
    setProxy("");
    lines.clear();
    PlayerCore::configureHTTPProxy();
    EXPECT_EQ(environment(), "http://desktop.example:3128");
    EXPECT_TRUE(lines.empty());
    ::unsetenv("http_proxy");
    PlayerCore::configureHTTPProxy();
    EXPECT_EQ(environment(), std::nullopt);
}

// The setting is taken with or without its scheme; one that names no proxy
// leaves the environment alone and says why in the log.
TEST_F(HTTPProxyTest, TheSettingIsTakenWithOrWithoutItsScheme) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"proxy.example:3128", "http://proxy.example:3128"},
        {"http://proxy.example:3128", "http://proxy.example:3128"},
        {" HTTP://proxy.example:3128/ ", "http://proxy.example:3128"},
        {"user:secret@10.0.0.2:8080", "http://user:secret@10.0.0.2:8080"},
        {"[::1]:3128", "http://[::1]:3128"},
    };
    for (const auto& [setting, expected] : cases) {
        ::unsetenv("http_proxy");
        setProxy(setting);
        PlayerCore::configureHTTPProxy();
        EXPECT_EQ(environment(), expected) << setting;
    }
    ::setenv("http_proxy", "http://desktop.example:3128", 1);
    setProxy("http://host:port");
    lines.clear();
    PlayerCore::configureHTTPProxy();
    EXPECT_EQ(environment(), "http://desktop.example:3128");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "[w] The HTTP proxy setting is not used: The proxy's port must be a number from 1 "
              "to 65535.");
}

// The media layer's requests to the loopback hand-off proxy must not go to
// the user's proxy, which cannot reach this machine's 127.0.0.1.
TEST_F(HTTPProxyTest, LoopbackStaysOffTheProxy) {
    ::setenv("no_proxy", "intranet.example,localhost", 1);
    setProxy("proxy.example:3128");
    PlayerCore::configureHTTPProxy();
    EXPECT_STREQ(std::getenv("no_proxy"), "intranet.example,localhost,127.0.0.1,::1");
    ::unsetenv("no_proxy");
    PlayerCore::configureHTTPProxy();
    EXPECT_STREQ(std::getenv("no_proxy"), "127.0.0.1,localhost,::1");
}

}  // namespace
}  // namespace mirl::testing
