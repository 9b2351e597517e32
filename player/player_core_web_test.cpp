#include <gtest/gtest.h>

#include <limits>

#include "player/testing/player_core_test_support.h"
#include "player/testing/recording_encrypted_media_coordinator.h"
#include "player/testing/recording_web_browser.h"

namespace mirl::testing {
namespace {

bool contains(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(LatestWebResolveRequestTest, OnlyTheNewestGenerationIsCurrentAndItWrapsAround) {
    LatestWebResolveRequest requests;
    const auto first = requests.begin();
    const auto second = requests.begin();
    EXPECT_FALSE(requests.isCurrent(first));
    EXPECT_TRUE(requests.isCurrent(second));
    requests.current = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(requests.begin(), 0u);
    EXPECT_TRUE(requests.isCurrent(0));
}

class WebRoutingTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        browser = std::make_unique<RecordingWebBrowser>(shell->transcript);
        shell->browser = browser.get();
        player = &PlayerCore::firstPlayer();
        shell->transcript.clear();
    }

    // Answers the only pending resolution.
    void answer(std::vector<WebHandoffProbeSource> sources) {
        ASSERT_EQ(browser->resolutions.size(), 1u);
        auto completion = std::move(browser->resolutions.front().completion);
        browser->resolutions.clear();
        completion(std::move(sources));
    }

    // Through a state from which the guard lets the player go idle.
    void makeIdle() {
        player->info().setState(PlayerState::playing);
        player->info().setState(PlayerState::idle);
    }

    static WebHandoffProbeSource source(const std::string& url, const std::string& label,
                                        std::optional<std::string> referer = std::nullopt,
                                        std::optional<std::string> audio = std::nullopt) {
        WebHandoffProbeSource found;
        found.url = url;
        found.label = label;
        found.referer = std::move(referer);
        found.audioURL = std::move(audio);
        return found;
    }

    std::unique_ptr<RecordingWebBrowser> browser;
    PlayerCore* player = nullptr;
};

// The media layer plays files and http and https streams: an address of
// another scheme is neither resolved nor opened, and one alert names it.
TEST_F(WebRoutingTest, AnAddressOfAnotherSchemeIsRefusedWithAnAlertNamingIt) {
    for (const char* url : {"ftp://host/page", "javascript:alert(1)"}) {
        makeIdle();
        shell->transcript.clear();
        shell->alertDetails.clear();
        EXPECT_EQ(player->openURLs({MediaURL{url}}, true), std::nullopt) << url;
        EXPECT_TRUE(browser->resolutions.empty()) << url;
        EXPECT_EQ(player->info().state(), PlayerState::idle) << url;
        EXPECT_EQ(shell->transcript, (Transcript{"shell: alert unsupported_url"})) << url;
        const std::string scheme = std::string(url).substr(0, std::string(url).find(':'));
        EXPECT_EQ(shell->alertDetails,
                  (std::vector<std::string>{"Addresses beginning \u201c" + scheme +
                                            ":\u201d cannot be played."}));
    }
}

TEST_F(WebRoutingTest, WebPagesAreResolvedAndEverythingElseOpensAsMedia) {
    browser->directMedia.insert("http://host/clip.mp4");
    struct Case {
        std::string url;
        // The page handed to the resolver; none when the URL opens as media.
        std::optional<std::string> resolved;
        std::optional<int> count;
    };
    const Case cases[] = {
        {"https://video.site/watch?v=1", "https://video.site/watch?v=1", std::nullopt},
        {"HTTP://Video.Site/page", "HTTP://Video.Site/page", std::nullopt},
        {"https://video.site/pa\u200Bge", "https://video.site/page", std::nullopt},
        {"http://host/clip.mp4", std::nullopt, 1},
        {"file:///v/a.mp4", std::nullopt, 1},
    };
    for (const auto& c : cases) {
        makeIdle();
        browser->resolutions.clear();
        EXPECT_EQ(player->openURLs({MediaURL{c.url}}, true), c.count) << c.url;
        if (c.resolved) {
            ASSERT_EQ(browser->resolutions.size(), 1u) << c.url;
            EXPECT_EQ(browser->resolutions[0].pageURL.absoluteString(), *c.resolved);
            EXPECT_EQ(browser->resolutions[0].userAgent, PlayerCore::webResolveUserAgent);
            EXPECT_EQ(player->info().state(), PlayerState::idle) << c.url;
        } else {
            EXPECT_TRUE(browser->resolutions.empty()) << c.url;
            EXPECT_EQ(player->info().state(), PlayerState::loading) << c.url;
        }
    }
}

TEST_F(WebRoutingTest, WithoutABrowserAPageOpensAsMedia) {
    shell->browser = nullptr;
    EXPECT_EQ(player->openURLs({MediaURL{"https://video.site/watch"}}, true), 1);
    EXPECT_EQ(player->info().state(), PlayerState::loading);
}

TEST_F(WebRoutingTest, APageAmongFilesIsRoutedWhileTheFilesOpen) {
    const auto count =
        player->openURLs({MediaURL{"https://video.site/watch"}, file("/v/a.mp4")}, true);
    // Each URL goes to its own player: the page counts nothing, the file 1.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(browser->resolutions.size(), 1u);
}

TEST_F(WebRoutingTest, ASingleSourcePlaysAsAWebHandoffWithThePageAsReferer) {
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    shell->transcript.clear();
    answer({source("https://cdn.site/v.mp4", "Main MP4")});
    EXPECT_TRUE(logged("[d] [web] direct URL resolved: page=" +
                       Logger::privacySafeURL("https://video.site/watch") +
                       " sources=1 progressive=true"));
    EXPECT_EQ(player->info().state(), PlayerState::loading);
    EXPECT_EQ(player->info().currentURL(), MediaURL{"https://cdn.site/v.mp4"});
    const auto sent = shell->linesOf(0);
    EXPECT_TRUE(contains(sent, "setString referrer \"https://video.site/watch\""));
    EXPECT_TRUE(contains(sent, "setString http-header-fields \"Origin: https://video.site\""));
    EXPECT_TRUE(contains(sent, "setString force-media-title \"Main MP4\""));
    nextTurn();
    EXPECT_EQ(shell->linesOf(0).back(), "loadFile https://cdn.site/v.mp4");
}

TEST_F(WebRoutingTest, ASourceKeepsItsOwnRefererAndSeparateAudio) {
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    answer({source("https://cdn.site/v.m4s", "DASH 1080p", "https://embed.site/",
                   "https://cdn.site/a.m4s")});
    EXPECT_TRUE(contains(shell->linesOf(0), "setString referrer \"https://embed.site/\""));
    EXPECT_EQ(player->pendingHandoffAudioURL(), "https://cdn.site/a.m4s");
    EXPECT_TRUE(logged("[d] [web] direct URL resolved: page=" +
                       Logger::privacySafeURL("https://video.site/watch") +
                       " sources=1 progressive=false"));
}

TEST_F(WebRoutingTest, ASourceWhoseURLDoesNotParseIsIgnored) {
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    shell->transcript.clear();
    answer({source("not a url", "Broken")});
    EXPECT_TRUE(shell->transcript.empty());
    EXPECT_EQ(player->info().state(), PlayerState::idle);
}

TEST_F(WebRoutingTest, APageWithoutSourcesOpensInTheBrowser) {
    browser->diagnostics = true;
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    shell->transcript.clear();
    answer({});
    EXPECT_EQ(shell->transcript, (Lines{"browser: window https://video.site/watch for player 0"}));
    EXPECT_TRUE(logged("[d] [web] direct URL opened in browser: page=" +
                       Logger::privacySafeURL("https://video.site/watch") + " diagnostic=true"));
}

TEST_F(WebRoutingTest, TheLatestOpenRequestWinsOverAnOlderResolution) {
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    auto stale = std::move(browser->resolutions.front().completion);
    browser->resolutions.clear();
    player->openURLs({file("/v/local.mp4")}, true);
    nextTurn();
    shell->transcript.clear();

    stale({source("https://cdn.site/v.mp4", "Main MP4")});
    EXPECT_TRUE(shell->transcript.empty());
    EXPECT_EQ(player->info().currentURL(), file("/v/local.mp4"));

    // A newer page resolution is still honoured.
    makeIdle();
    player->openURLs({MediaURL{"https://other.site/watch"}}, true);
    answer({});
    EXPECT_EQ(shell->transcript.back(), "browser: window https://other.site/watch for player 0");
}

TEST_F(WebRoutingTest, SeveralSourcesAreOfferedWithTheFirstPreselected) {
    const std::vector<WebHandoffProbeSource> sources = {source("https://cdn.site/1.mp4", "First"),
                                                        source("https://cdn.site/2.mp4", "Second"),
                                                        source("https://cdn.site/3.mp4", "Third")};
    struct Case {
        int response;
        std::optional<std::int64_t> index;
        // The URL that then plays; none when the choice does nothing.
        std::optional<std::string> plays;
    };
    const Case cases[] = {
        {1000, 1, "https://cdn.site/2.mp4"},
        {1000, 0, "https://cdn.site/1.mp4"},
        {1001, 1, std::nullopt},
        {1000, 3, std::nullopt},
        {1000, -1, std::nullopt},
        {1000, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        makeIdle();
        player->info().setCurrentURL(std::nullopt);
        shell->popUpAlerts.clear();
        player->openURLs({MediaURL{"https://video.site/watch"}}, true);
        shell->transcript.clear();
        answer(sources);
        EXPECT_EQ(shell->transcript,
                  (Lines{"shell: pop-up web.pick_source [First] [Second] [Third]"}));
        ASSERT_EQ(shell->popUpAlerts.size(), 1u);
        const auto& alert = shell->popUpAlerts[0].first;
        EXPECT_EQ(alert.informativeKey, "web.pick_source_body");
        EXPECT_EQ(alert.buttons, (std::vector<std::pair<std::string, std::string>>{
                                     {"web.play_selected", "Play"}, {"general.cancel", "Cancel"}}));
        shell->popUpAlerts[0].second(c.response, c.index);
        if (c.plays) {
            EXPECT_EQ(player->info().currentURL(), MediaURL{*c.plays});
            EXPECT_EQ(player->info().state(), PlayerState::loading);
        } else {
            EXPECT_EQ(player->info().currentURL(), std::nullopt)
                << c.response << " " << c.index.value_or(-99);
        }
    }
}

TEST_F(WebRoutingTest, APickerAnsweredAfterItsPlayerIsGoneDoesNothing) {
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    answer({source("https://cdn.site/1.mp4", "First"), source("https://cdn.site/2.mp4", "Two")});
    auto completion = std::move(shell->popUpAlerts[0].second);
    PlayerCore::resetForTesting();
    PlayerCore::setShell(shell);
    shell->transcript.clear();
    completion(1000, 0);
    EXPECT_TRUE(shell->transcript.empty());
}

TEST_F(WebRoutingTest, ANewerOpenRequestWinsOverAPickerStillOpen) {
    player->openURLs({MediaURL{"https://video.site/watch"}}, true);
    answer({source("https://cdn.site/1.mp4", "First"), source("https://cdn.site/2.mp4", "Two")});
    auto stale = std::move(shell->popUpAlerts[0].second);
    shell->popUpAlerts.clear();
    player->openURLs({file("/v/local.mp4")}, true);
    nextTurn();
    shell->transcript.clear();

    stale(1000, 1);
    EXPECT_TRUE(shell->transcript.empty());
    EXPECT_EQ(player->info().currentURL(), file("/v/local.mp4"));

    // The picker of the newest request still plays its choice.
    makeIdle();
    player->openURLs({MediaURL{"https://other.site/watch"}}, true);
    answer({source("https://cdn.site/3.mp4", "Three"), source("https://cdn.site/4.mp4", "Four")});
    ASSERT_EQ(shell->popUpAlerts.size(), 1u);
    shell->popUpAlerts[0].second(1000, 1);
    EXPECT_EQ(player->info().currentURL(), MediaURL{"https://cdn.site/4.mp4"});
}

class EncryptedOpenTest : public PlayerCoreTest {
  protected:
    void SetUp() override {
        PlayerCoreTest::SetUp();
        coordinator = std::make_unique<RecordingEncryptedMediaCoordinator>(shell->transcript);
        shell->coordinator = coordinator.get();
        player = &PlayerCore::firstPlayer();
        engine = &shell->playbacks[0]->fakeEngine;
        shell->transcript.clear();
    }

    void answer(std::size_t request, std::shared_ptr<EncryptedMediaReader> reader) {
        auto completion = std::move(coordinator->requests.at(request).completion);
        completion(std::move(reader));
    }

    std::unique_ptr<RecordingEncryptedMediaCoordinator> coordinator;
    PlayerCore* player = nullptr;
    FakePlaybackEngine* engine = nullptr;
};

TEST_F(EncryptedOpenTest, AnEncryptedFileOpensOnlyOnceItsPasswordWasGiven) {
    for (const std::string path : {"/v/movie.mirl", "/v/LOUD.MIRL"}) {
        player->info().setState(PlayerState::playing);
        player->info().setState(PlayerState::idle);
        coordinator->requests.clear();
        engine->calls.clear();
        shell->transcript.clear();

        EXPECT_EQ(player->openURLs({file(path)}, true), std::nullopt) << path;
        EXPECT_EQ(player->info().state(), PlayerState::idle);
        EXPECT_TRUE(shell->transcript.empty()) << "the prompt waits for the next turn";
        nextTurn();
        EXPECT_EQ(shell->transcript, (Lines{"coordinator: prepare file://" + path + " modal"}));

        answer(0, opaqueReader());
        EXPECT_EQ(engine->calls,
                  (Lines{"clearPreparedEncryptedMediaReaders",
                         "prepareEncryptedMedia(file://" + path + ")", "clearWebHandoffContext"}));
        EXPECT_EQ(player->info().state(), PlayerState::loading);
        EXPECT_TRUE(player->info().shouldAutoLoadFiles);
        nextTurn();
        EXPECT_EQ(shell->linesOf(0).back(), "loadFile " + path);
        EXPECT_EQ(coordinator->requests.size(), 1u) << "no second prompt";
    }
}

TEST_F(EncryptedOpenTest, TheKeyPlayerWindowHostsThePromptAsASheet) {
    shell->keyWindowValue = shell->windows[0];
    player->openURLs({file("/v/movie.mirl")}, true);
    nextTurn();
    EXPECT_EQ(shell->transcript, (Lines{"coordinator: prepare file:///v/movie.mirl as sheet"}));
    EXPECT_EQ(coordinator->requests[0].sheetWindow, shell->windows[0]);
}

TEST_F(EncryptedOpenTest, ACancelledOrFailedPromptOpensNothing) {
    player->openURLs({file("/v/movie.mirl")}, true);
    nextTurn();
    shell->transcript.clear();
    answer(0, nullptr);
    nextTurn();
    EXPECT_TRUE(shell->transcript.empty());
    EXPECT_EQ(player->info().state(), PlayerState::idle);
    EXPECT_EQ(player->info().currentURL(), std::nullopt);
    EXPECT_TRUE(logged("[d] Encrypted media left locked: " +
                       Logger::privacySafeURL("file:///v/movie.mirl")));
}

TEST_F(EncryptedOpenTest, ANewerOpenRequestMakesAWaitingPromptGiveUp) {
    player->openURLs({file("/v/movie.mirl")}, true);
    nextTurn();
    player->openURLs({file("/v/plain.mp4")}, true);
    nextTurn();
    engine->calls.clear();
    answer(0, opaqueReader());
    nextTurn();
    EXPECT_TRUE(engine->calls.empty());
    EXPECT_EQ(player->info().currentURL(), file("/v/plain.mp4"));
    EXPECT_EQ(shell->linesOf(0).back(), "loadFile /v/plain.mp4");
}

TEST_F(EncryptedOpenTest, ARequestSupersededBeforeThePromptAppearsNeverShowsIt) {
    player->openURLs({file("/v/movie.mirl")}, true);
    player->openURLs({file("/v/plain.mp4")}, true);
    nextTurn();
    EXPECT_TRUE(coordinator->requests.empty());
}

TEST_F(EncryptedOpenTest, WithoutAPasswordPromptAnEncryptedFileStaysClosed) {
    shell->coordinator = nullptr;
    EXPECT_EQ(player->openURLs({file("/v/movie.mirl")}, true), std::nullopt);
    nextTurn();
    EXPECT_EQ(player->info().state(), PlayerState::idle);
    EXPECT_EQ(shell->transcript, (Lines{"shell: alert error_open"}));
    EXPECT_TRUE(logged("[e] Cannot open encrypted media without a password prompt: " +
                       Logger::privacySafeURL("file:///v/movie.mirl")));
}

}  // namespace
}  // namespace mirl::testing
