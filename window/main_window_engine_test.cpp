// The real player window over the real player and controller, with an engine
// that only records: the window asks nothing of the engine but what every
// playback engine offers, and its view draws from no engine at all.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <optional>
#include <string>

#include "engine/ui/qt_subtitle_overlay.h"
#include "engine/ui/video_view.h"
#include "platform/media/asset_options.h"
#include "player/controller_playback.h"
#include "player/testing/fake_playback_engine.h"
#include "player/testing/player_core_test_support.h"
#include "window/main_window_controller.h"

namespace mirl::testing {
namespace {

// Builds a player's playback and main window around one recording engine. makePlayback creates the
// engine and keeps a shared pointer to it; makeMainWindow then hands that same pointer to the
// window, so what a test reads from the engine is what the window did to it. The playback has to
// be made first, or the window would get a null engine.
class FakeEngineWindowShell final : public RecordingPlayerShell {
  public:
    std::shared_ptr<FakePlaybackEngine> engine;

    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        engine = std::make_shared<FakePlaybackEngine>();
        return std::make_unique<ControllerPlayback>(player, engine);
    }
    std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) override {
        // The unchecked cast holds because makePlayback above returns nothing but a
        // ControllerPlayback.
        auto& playback = static_cast<ControllerPlayback&>(player.playback());
        return std::make_unique<MainWindowController>(
            player, engine,
            [](int playerNumber, QWidget* parent) {
                return new VideoView(nullptr, playerNumber, parent);
            },
            playback.controller(), false);
    }
};

class WindowOverFakeEngineTest : public PlayerCoreTest {
  protected:
    static void SetUpTestSuite() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // rather than locals of this function.
        static int argc = 1;
        static char name[] = "window_engine_test";
        static char* argv[] = {name, nullptr};
        // A process can hold only one QApplication, so one that already exists is reused.
        if (!QApplication::instance()) new QApplication(argc, argv);
    }

    void SetUp() override {
        PlayerCoreTest::SetUp();
        fakeShell = std::make_shared<FakeEngineWindowShell>();
        // The shell must be in place before newPlayerCore, which gets its playback and window from
        // it; the cast on the next line relies on that.
        PlayerCore::setShell(fakeShell);
        window = &static_cast<MainWindowController&>(PlayerCore::newPlayerCore().mainWindow());
        window->loadWindow();
    }

    void TearDown() override {
        // A test may have released the widgets already, so this can be the second call on the same
        // window.
        window->releaseWidgets();
        PlayerCore::resetForTesting();
        PlayerCoreTest::TearDown();
    }

    FakePlaybackEngine& engine() { return *fakeShell->engine; }

    std::shared_ptr<FakeEngineWindowShell> fakeShell;
    MainWindowController* window = nullptr;
};

TEST_F(WindowOverFakeEngineTest, TheEngineDrawsSubtitlesOnTheWindowsOverlayUntilItsWidgetsGo) {
    // The cast gives null for a missing overlay as well as for one of another type, so the
    // assertion below covers both.
    auto* overlay = dynamic_cast<QtSubtitleOverlay*>(engine().externalSubtitleOverlay.get());
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->overlay().view(), window->subtitleView());
    ASSERT_NE(window->videoWidget(), nullptr);
    EXPECT_EQ(window->videoWidget()->playerNumber(), window->player().playerNumber());

    window->releaseWidgets();
    EXPECT_EQ(engine().externalSubtitleOverlay, nullptr);
    // Calling back() on an empty list is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(engine().calls.empty());
    EXPECT_EQ(engine().calls.back(), "setExternalSubtitleOverlay(none)");
}

// A save asks the server as the playback does: straight, with the media
// layer's agent when none is set, or through the proxy, which adds its own.
TEST_F(WindowOverFakeEngineTest, ASavesHeadersFollowHowTheEngineReachesTheServer) {
    struct Case {
        bool throughProxy;
        std::optional<std::string> userAgent;
        // Empty means that no User-Agent header may be present at all, not one with an empty
        // value.
        std::optional<std::string> expectedAgent;
    };
    const Case cases[] = {
        {false, std::nullopt, platform::media::defaultUserAgent()},
        {true, std::nullopt, std::nullopt},
        {false, "TestAgent/1.0", "TestAgent/1.0"},
        {true, "TestAgent/1.0", "TestAgent/1.0"},
    };
    engine().headers = {{"X-Token", "t"}};
    engine().referrerValue = "https://page.example/watch";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.throughProxy ? "proxy, " : "direct, ") +
                     c.userAgent.value_or("no agent"));
        // One window serves all four cases, so the headers must follow the engine's state at the
        // time of each call.
        engine().needsHandoffProxy = c.throughProxy;
        engine().userAgentValue = c.userAgent;
        const auto headers = window->playbackRequestHeaders();
        EXPECT_EQ(headers.at("X-Token"), "t");
        EXPECT_EQ(headers.at("Referer"), "https://page.example/watch");
        const auto agent = headers.find("User-Agent");
        // An absent header becomes nullopt, so one comparison checks both presence and value:
        // through the proxy with no agent set, nullopt must equal nullopt.
        EXPECT_EQ(agent == headers.end() ? std::nullopt : std::optional(agent->second),
                  c.expectedAgent);
    }
}

}  // namespace
}  // namespace mirl::testing
