#include "browser/web_browser_window_controller.h"

#include <gtest/gtest.h>

#include "network-media/web_handoff_cookies.h"
#include "player/testing/player_core_test_support.h"

namespace mirl::testing {
namespace {

// What the controller asked of its window.
struct FakeView : WebBrowserView {
    std::vector<std::string> loaded, statuses, alerts;
    std::vector<std::vector<std::string>> lists;
    int shown = 0, paused = 0;
    std::string cookies = "session=abc";

    void load(const std::string& url) override { loaded.push_back(url); }
    void showWindow() override { ++shown; }
    void closeWindow() override {}
    void pauseMedia() override { ++paused; }
    void showSources(const std::vector<std::string>& labels) override { lists.push_back(labels); }
    void showStatus(const std::string& text) override { statuses.push_back(text); }
    void showAlert(const std::string& message, const std::string&) override {
        alerts.push_back(message);
    }
    std::string userAgent() const override { return "TestBrowser/1.0"; }
    std::string cookieHeader(const std::string& url) const override {
        return url.starts_with("https://cdn.example.org/") ? cookies : "";
    }
};

struct FakeModule : WebModule {
    FakeView* view = nullptr;
    WebBrowserViewEvents events;

    std::unique_ptr<WebBrowserView> makeBrowserView(WebBrowserViewEvents given) override {
        events = std::move(given);
        auto made = std::make_unique<FakeView>();
        view = made.get();
        return made;
    }
};

constexpr const char* page = "https://example.org/watch";

std::string report(const std::vector<std::pair<std::string, int>>& sources) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [url, score] : sources) {
        list.push_back({{"url", url},
                        {"label", url.substr(url.rfind('/') + 1)},
                        {"score", score},
                        {"referer", page}});
    }
    return nlohmann::json{{"sources", list}, {"embedUrls", nlohmann::json::array()}}.dump();
}

class WebBrowserWindowControllerTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        player = &PlayerCore::firstPlayer();
        shell->transcript.clear();
        controller = std::make_unique<WebBrowserWindowController>(MediaURL{page}, *player, &module);
        ASSERT_NE(module.view, nullptr);
        module.events.pageStarted(page);
    }

    void TearDown() override {
        controller.reset();
        WebHandoffCookies::clear();
        PlayerCoreTest::TearDown();
    }

    // The composition finishes on later turns of the main queue.
    void settle() {
        for (int i = 0; i < 5; ++i) nextTurn();
    }

    bool sent(const std::string& line) const {
        const auto lines = shell->linesOf(0);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    FakeModule module;
    PlayerCore* player = nullptr;
    std::unique_ptr<WebBrowserWindowController> controller;
};

TEST_F(WebBrowserWindowControllerTest, TheOnlySourcePlaysWithThePagesHeadersScopedToItsOrigin) {
    EXPECT_EQ(module.view->loaded, std::vector<std::string>{page});
    module.events.pageReported(report({{"https://cdn.example.org/live/master.m3u8", 10}}));
    settle();

    EXPECT_EQ(player->info().currentURL(), MediaURL{"https://cdn.example.org/live/master.m3u8"});
    EXPECT_EQ(WebBrowserWindowController::pendingHandoffBrowser(), controller.get());
    EXPECT_TRUE(sent("setString referrer \"https://example.org/watch\""));
    EXPECT_TRUE(sent("setString user-agent \"TestBrowser/1.0\""));
    EXPECT_TRUE(logged("[d] [web] compose sources: site=0 page=1 embed=0 total=1 top=master.m3u8"));

    const WebHandoffCookies::Headers session{{"Referer", page}};
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "https://cdn.example.org/live/seg1.ts"),
              "session=abc");
    // Another host the playlist names, another port, another page's session.
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "https://ads.example.net/seg1.ts"),
              std::nullopt);
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "https://cdn.example.org:8443/seg1.ts"),
              std::nullopt);
    EXPECT_EQ(WebHandoffCookies::cookieFor({{"Referer", "https://other.org/"}},
                                           "https://cdn.example.org/live/seg1.ts"),
              std::nullopt);

    // Later reports of the same page list the source again but play nothing new.
    shell->transcript.clear();
    module.events.pageReported(report({{"https://cdn.example.org/live/master.m3u8", 12}}));
    settle();
    EXPECT_FALSE(sent("setString referrer \"https://example.org/watch\""));
}

TEST_F(WebBrowserWindowControllerTest, SeveralSourcesAreListedBestFirstAndTheChosenOnePlays) {
    module.events.pageReported(report({{"https://cdn.example.org/a.mp4", 5},
                                       {"https://cdn.example.org/b.m3u8", 50},
                                       {"https://cdn.example.org/c.webm", 20}}));
    settle();
    ASSERT_FALSE(module.view->lists.empty());
    EXPECT_EQ(module.view->lists.back(), (std::vector<std::string>{"b.m3u8", "c.webm", "a.mp4"}));
    EXPECT_TRUE(logged("[d] [web] compose sources: site=0 page=3 embed=0 total=3 top=b.m3u8"));
    EXPECT_EQ(WebBrowserWindowController::pendingHandoffBrowser(), nullptr);
    EXPECT_FALSE(player->info().currentURL().has_value());

    module.events.sourceChosen(1);
    EXPECT_EQ(player->info().currentURL(), MediaURL{"https://cdn.example.org/c.webm"});
    EXPECT_EQ(WebBrowserWindowController::pendingHandoffBrowser(), controller.get());
    // An index past the list (a stale click) does nothing.
    module.events.sourceChosen(7);
    EXPECT_EQ(player->info().currentURL(), MediaURL{"https://cdn.example.org/c.webm"});
}

TEST_F(WebBrowserWindowControllerTest, APageWithoutMediaStaysOpenAndSaysSo) {
    module.events.pageReported(report({}));
    settle();
    EXPECT_TRUE(logged("[d] [web] compose sources: site=0 page=0 embed=0 total=0 top=none"));
    ASSERT_FALSE(module.view->statuses.empty());
    EXPECT_NE(module.view->statuses.back().find("No video found"), std::string::npos);
    EXPECT_FALSE(player->info().currentURL().has_value());
}

TEST_F(WebBrowserWindowControllerTest, MediaRequestsJoinTheFirstReportRankedUnderElements) {
    const WebMediaRequest request{"https://cdn.example.org/x/stream.mpd", page, "dash"};
    module.events.mediaRequested(request);
    settle();
    // Nothing plays before the page has shown what it holds.
    EXPECT_FALSE(player->info().currentURL().has_value());

    module.events.pageReported(report({{"https://cdn.example.org/main.mp4", 0}}));
    settle();
    ASSERT_FALSE(module.view->lists.empty());
    EXPECT_EQ(module.view->lists.back(), (std::vector<std::string>{"main.mp4", "DASH stream"}));
}

TEST_F(WebBrowserWindowControllerTest, WhatThePageSendsIsCheckedBeforeUse) {
    module.events.pageReported("[1, 2, 3]");
    module.events.pageReported("{not json");
    EXPECT_TRUE(logged("[w] [web] page report dropped: not a JSON object"));
    module.events.pageReported(report({{"file:///etc/passwd", 90},
                                       {"javascript:alert(1)", 80},
                                       {"https://cdn.example.org/ok.mp4", 1}}));
    settle();
    EXPECT_EQ(player->info().currentURL(), MediaURL{"https://cdn.example.org/ok.mp4"});
}

TEST_F(WebBrowserWindowControllerTest, ANewPageForgetsWhatThePreviousOneHeld) {
    module.events.pageReported(
        report({{"https://cdn.example.org/a.mp4", 1}, {"https://cdn.example.org/b.mp4", 2}}));
    // The composition of the old page finishes after the next page started.
    module.events.pageStarted("https://example.org/next");
    settle();
    EXPECT_TRUE(controller->sources().empty());
}

TEST_F(WebBrowserWindowControllerTest, AFailedHandoffShowsTheBrowsersAlertOnTheNextTurn) {
    std::vector<std::size_t> alertsWhenAnswered;
    controller->reportPlaybackHandoffFailed(
        [&] { alertsWhenAnswered.push_back(module.view->alerts.size()); });
    EXPECT_TRUE(module.view->alerts.empty());
    EXPECT_TRUE(alertsWhenAnswered.empty());
    nextTurn();
    EXPECT_EQ(module.view->alerts, std::vector<std::string>{"The video could not be played."});
    // Told once the alert has been answered.
    EXPECT_EQ(alertsWhenAnswered, std::vector<std::size_t>{1});
    controller->pauseWebContent();
    EXPECT_EQ(module.view->paused, 1);
}

TEST_F(WebBrowserWindowControllerTest, AClosedBrowserIsNoLongerPending) {
    module.events.pageReported(report({{"https://cdn.example.org/a.mp4", 1}}));
    settle();
    ASSERT_EQ(WebBrowserWindowController::pendingHandoffBrowser(), controller.get());
    controller.reset();
    EXPECT_EQ(WebBrowserWindowController::pendingHandoffBrowser(), nullptr);
}

TEST_F(WebBrowserWindowControllerTest, OnlyWebPagesOpen) {
    for (const char* url :
         {"file:///etc/passwd", "javascript:alert(1)", "mirl://open", "https://"}) {
        FakeModule other;
        WebBrowserWindowController refused(MediaURL{url}, *player, &other);
        EXPECT_EQ(other.view, nullptr) << url;
        shell->transcript.clear();
        refused.showWindow();
        EXPECT_NE(std::find(shell->transcript.begin(), shell->transcript.end(),
                            "shell: alert error_open"),
                  shell->transcript.end())
            << url;
    }
}

}  // namespace
}  // namespace mirl::testing
