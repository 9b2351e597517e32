// Web hand-off media: the page's headers, the engine's own proxy session,
// and the headers its live captions send.
#include <gmock/gmock.h>

#include "engine/av_player_engine_test_support.h"
#include "network-media/loopback_handoff_server.h"
#include "network-media/testing/fake_handoff_loopback_server.h"
#include "platform/media/testing/loopback_http_server.h"

namespace mirl {
namespace {

using Headers = std::map<std::string, std::string>;
using ::testing::ElementsAre;

// Every test gets a fake proxy server in the shared slot and a local HTTP server for the clips. A
// test can then compare what the engine asked the proxy for with the real address of a clip. No
// engine is made here, so a test may still swap the proxy or set headers first.
class HandoffTest : public testing::EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        server = std::make_shared<testing::FakeHandoffLoopbackServer>();
        HandoffLoopbackServer::setShared(server);
        web = std::make_unique<platform::media::testing::LoopbackHttpServer>(
            platform::media::testing::testMediaDirectory());
    }
    void TearDown() override {
        // The base fixture is torn down while the fake is still shared. Emptying the slot
        // afterwards keeps one test's fake from reaching the next test.
        EngineFixture::TearDown();
        HandoffLoopbackServer::setShared(nullptr);
    }
    // Opens a clip served over HTTP in a driven engine, as a hand-off from
    // a page.
    void openFromPage(const std::string& name, std::optional<std::string> audio = std::nullopt) {
        // An engine the test has already made is kept, with its user agent and headers. A second
        // call is therefore a second load on the same engine.
        if (!engine) engine = makeDrivenEngine();
        engine->applyWebHandoff(pageURL, std::nullopt);
        // Counted before the load, so that on a second call the item of the first load cannot end
        // the wait.
        const auto before = fakePlayer->replacedItems().size();
        engine->load(MediaURL{web->url("/" + name)}, false, std::nullopt, std::move(audio));
        // A failed ASSERT returns from this helper only; the calling test goes on to its next
        // line.
        ASSERT_TRUE(waitUntil([&] { return fakePlayer->replacedItems().size() > before; }));
    }
    // The asset of the newest item given to the player, or null if that item was null. At least
    // one item must have been replaced before, since back() needs a list that is not empty.
    std::shared_ptr<platform::media::Asset> playedAsset() const {
        const auto item = fakePlayer->replacedItems().back();
        return item ? item->asset() : nullptr;
    }

    // The query part doubles as a marker: the log checks search for "watch?v=42" to see whether
    // the full page address got out.
    const std::string pageURL = "https://www.example.com/watch?v=42";
    std::shared_ptr<testing::FakeHandoffLoopbackServer> server;
    std::unique_ptr<platform::media::testing::LoopbackHttpServer> web;
};

TEST_F(HandoffTest, APageHandOffSetsTheContextAndDerivesTheOrigin) {
    engine = makeDrivenEngine();
    // An empty user agent selects the default one, just as the missing one in openFromPage does.
    engine->applyWebHandoff("https://www.example.com:8443/watch?v=42", "");
    ASSERT_TRUE(engine->webHandoffContext());
    EXPECT_EQ(engine->webHandoffContext()->referer, "https://www.example.com:8443/watch?v=42");
    EXPECT_EQ(engine->webHandoffContext()->userAgent, AVPlayerEngine::defaultHandoffUserAgent);
    EXPECT_EQ(engine->userAgent(), AVPlayerEngine::defaultHandoffUserAgent);
    EXPECT_EQ(engine->referrer(), "https://www.example.com:8443/watch?v=42");
    // No port, no path.
    EXPECT_EQ(engine->httpHeaders().at("Origin"), "https://www.example.com");
    // Whole maps are compared, so a header too many fails as well. Accept is in the set although
    // nothing here asked for it.
    EXPECT_EQ(engine->handoffHTTPHeaders(),
              (Headers{{"Accept", "*/*"},
                       {"Origin", "https://www.example.com"},
                       {"Referer", "https://www.example.com:8443/watch?v=42"},
                       {"User-Agent", AVPlayerEngine::defaultHandoffUserAgent}}));
    // The referer is logged only in its privacy-safe form.
    EXPECT_TRUE(logged("AVPlayerEngine: web handoff context referer=https://www.example.com"));
    EXPECT_FALSE(logged("watch?v=42"));
}

TEST_F(HandoffTest, AnEmptyRefererClearsTheContextAndReleasesTheSession) {
    engine = makeDrivenEngine();
    // The hand-off in openFromPage replaces this agent with the default, which is why the last
    // check does not expect "Agent/1".
    engine->setUserAgent("Agent/1");
    openFromPage("basic.mp4");
    ASSERT_EQ(server->liveSessions().size(), 1u);
    // The empty referer alone must end the session, with no load or stop to help. The agent that
    // comes with it is not taken up.
    engine->applyWebHandoff("", "Other/2");
    EXPECT_FALSE(engine->webHandoffContext());
    EXPECT_FALSE(engine->referrer());
    EXPECT_EQ(engine->httpHeaders().count("Origin"), 0u);
    EXPECT_TRUE(server->liveSessions().empty());
    EXPECT_FALSE(engine->handoffLoopbackSession());
    // The user agent the page set stays.
    EXPECT_EQ(engine->userAgent(), AVPlayerEngine::defaultHandoffUserAgent);
}

// A referrer, a user agent that is not empty, or an Origin header in any spelling calls for the
// proxy. Another custom header does not, though it is still listed in the header set.
TEST_F(HandoffTest, TheHeaderSetAndTheNeedForTheProxyFollowTheSettings) {
    struct Case {
        const char* name;
        std::optional<std::string> referrer;
        std::optional<std::string> userAgent;
        Headers custom;
        bool needsProxy;
        Headers sent;
    };
    const std::vector<Case> cases = {
        {"a referrer without a user agent",
         "http://host.example/page",
         std::nullopt,
         {},
         true,
         {{"Accept", "*/*"},
          {"Origin", "http://host.example"},
          {"Referer", "http://host.example/page"}}},
        {"a referrer that is no URL",
         "not a url",
         std::nullopt,
         {},
         true,
         {{"Accept", "*/*"}, {"Referer", "not a url"}}},
        {"a user agent alone",
         std::nullopt,
         "Agent/1",
         {},
         true,
         {{"Accept", "*/*"}, {"User-Agent", "Agent/1"}}},
        {"an empty user agent",
         std::nullopt,
         "",
         {},
         false,
         {{"Accept", "*/*"}, {"User-Agent", ""}}},
        {"custom headers alone",
         std::nullopt,
         std::nullopt,
         {{"X-Token", "t"}},
         false,
         {{"Accept", "*/*"}, {"X-Token", "t"}}},
        {"an origin spelled in capitals",
         std::nullopt,
         std::nullopt,
         {{"ORIGIN", "https://a.example"}},
         true,
         {{"Accept", "*/*"}, {"ORIGIN", "https://a.example"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each row, so that headers set by one row cannot show up in the next.
        auto subject = makeDrivenEngine();
        subject->setReferrer(c.referrer);
        subject->setUserAgent(c.userAgent);
        for (const auto& [name, value] : c.custom) subject->setHTTPHeader(name, value);
        EXPECT_EQ(subject->needsHandoffResourceLoader(), c.needsProxy);
        EXPECT_EQ(subject->handoffHTTPHeaders(), c.sent);
    }
}

TEST_F(HandoffTest, PageMediaIsFetchedThroughTheEnginesOwnSession) {
    engine = makeDrivenEngine();
    // Set before the hand-off, to show that the page's headers join the custom ones in the session
    // instead of replacing them.
    engine->setHTTPHeader("X-Token", "t");
    openFromPage("basic.mp4");
    // Checked with ASSERT because front() on the next line needs an entry.
    ASSERT_THAT(server->startedHeaders(), ::testing::SizeIs(1));
    const auto headers = server->startedHeaders().front();
    EXPECT_EQ(headers.at("Referer"), pageURL);
    EXPECT_EQ(headers.at("Origin"), "https://www.example.com");
    EXPECT_EQ(headers.at("User-Agent"), AVPlayerEngine::defaultHandoffUserAgent);
    EXPECT_EQ(headers.at("X-Token"), "t");
    EXPECT_THAT(server->proxiedTargets(), ElementsAre(web->url("/basic.mp4")));
    // The proxy adds the headers; the asset itself carries none.
    ASSERT_TRUE(playedAsset());
    EXPECT_TRUE(playedAsset()->options().httpHeaders.empty());
    EXPECT_FALSE(playedAsset()->options().userAgent);
    EXPECT_TRUE(logged("AVPlayerEngine: handoff loopback referer=https://www.example.com"));
    EXPECT_FALSE(logged("watch?v=42"));

    // The next load and a stop each end the session they find.
    const auto first = *engine->handoffLoopbackSession();
    // This applies the same page again and then loads. The two steps together may stop the first
    // session only once, as the exact list below demands.
    openFromPage("long.mp4");
    EXPECT_THAT(server->stoppedSessions(), ElementsAre(first));
    ASSERT_TRUE(engine->handoffLoopbackSession());
    const auto second = *engine->handoffLoopbackSession();
    engine->stop();
    // The list is exact in order and number, so stopping a session twice would fail here too.
    EXPECT_THAT(server->stoppedSessions(), ElementsAre(first, second));
    EXPECT_TRUE(server->liveSessions().empty());
}

TEST_F(HandoffTest, SeparateAudioOfAPageTakesTheSameSession) {
    engine = makeDrivenEngine();
    openFromPage("basic.mp4", web->url("/audio.m4a"));
    // The helper waits for a player item only, so the request for the second target gets a wait of
    // its own.
    ASSERT_TRUE(waitUntil([&] { return server->proxiedTargets().size() >= 2; }));
    // Two targets but one set of headers: the audio did not open a session of its own.
    EXPECT_EQ(server->startedHeaders().size(), 1u);
    EXPECT_THAT(server->proxiedTargets(),
                ElementsAre(web->url("/basic.mp4"), web->url("/audio.m4a")));
}

TEST_F(HandoffTest, WithoutAProxyThePageHeadersGoWithTheRequestsThemselves) {
    // Empties the slot the fixture filled. openFromPage makes the engine after this, so that
    // engine never sees the fake.
    HandoffLoopbackServer::setShared(nullptr);
    openFromPage("basic.mp4");
    ASSERT_TRUE(playedAsset());
    const auto& options = playedAsset()->options();
    EXPECT_EQ(playedAsset()->url(), web->url("/basic.mp4"));
    EXPECT_EQ(options.httpHeaders.at("Referer"), pageURL);
    EXPECT_EQ(options.httpHeaders.at("Origin"), "https://www.example.com");
    // The user agent is read from its own option, the other page headers from the header map.
    EXPECT_EQ(options.userAgent, AVPlayerEngine::defaultHandoffUserAgent);
    EXPECT_TRUE(logged(
        "AVPlayerEngine: handoff loopback start failed domain=HandoffLoopbackServer code=1"));
    EXPECT_TRUE(logged("AVPlayerEngine: handoff proxy URL failed for"));
    EXPECT_FALSE(logged("watch?v=42"));
    // Neither failure message may show the full page address or the path of the media.
    EXPECT_FALSE(logged("/basic.mp4"));
}

TEST_F(HandoffTest, WithTheRealProxyTheMediaIsReadThroughIt) {
    const auto proxy = std::make_shared<LoopbackHandoffServer>();
    HandoffLoopbackServer::setShared(proxy);
    openFromPage("basic.mp4");
    ASSERT_TRUE(playedAsset());
    const auto& url = playedAsset()->url();
    EXPECT_TRUE(url.starts_with("http://127.0.0.1:")) << url;
    EXPECT_TRUE(url.ends_with("/media.mp4")) << url;
    // While the session lives, the proxy can map its local address back to the source.
    EXPECT_EQ(proxy->originalURL(url), web->url("/basic.mp4"));
    EXPECT_TRUE(playedAsset()->options().httpHeaders.empty());
    // Finding a video track takes real data from the clip, so this shows that the local address
    // serves the media and does not merely look right.
    const auto [info, error] = playedAsset()->loadInfoSynchronously();
    EXPECT_FALSE(error);
    EXPECT_FALSE(info.tracksOfType(platform::media::MediaType::video).empty());
    engine->stop();
    // Stopping the engine ends the session, and the mapping goes with it.
    EXPECT_EQ(proxy->originalURL(url), std::nullopt);
}

// Here a proxy exists but gives no address for the target. Unlike the case without a proxy, the
// asset then carries neither the page headers nor its user agent.
TEST_F(HandoffTest, ATargetTheProxyRefusesPlaysAsAPlainAsset) {
    server->refuseProxy(true);
    openFromPage("basic.mp4");
    ASSERT_TRUE(playedAsset());
    EXPECT_EQ(playedAsset()->url(), web->url("/basic.mp4"));
    EXPECT_TRUE(playedAsset()->options().httpHeaders.empty());
    EXPECT_FALSE(playedAsset()->options().userAgent);
    EXPECT_TRUE(logged("AVPlayerEngine: handoff proxy URL failed for"));
    EXPECT_FALSE(logged("/basic.mp4"));
}

TEST_F(HandoffTest, ASessionArrivingForAStaleLoadIsStoppedAndMakesNothing) {
    engine = makeDrivenEngine();
    // Holding the start keeps the first load waiting for its session while a second load overtakes
    // it.
    server->holdStarts(true);
    engine->applyWebHandoff(pageURL, std::nullopt);
    engine->load(MediaURL{web->url("/basic.mp4")}, false, std::nullopt, std::nullopt);
    // The first load must really have asked for its session before it is overtaken, or there would
    // be nothing stale to deliver.
    ASSERT_TRUE(waitUntil([&] { return server->heldStartCount() == 1; }));
    engine->load(clip("long.mp4"), false, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return fakePlayer->replacedItems().size() == 1; }));

    // One start is released, not two: the local clip asked for no session although the page
    // context is still set.
    ASSERT_EQ(server->releaseHeldStarts(), 1u);
    drain();
    EXPECT_TRUE(server->liveSessions().empty());
    EXPECT_EQ(server->stoppedSessions().size(), 1u);
    EXPECT_FALSE(engine->handoffLoopbackSession());
    // Only the newer load's item ever reached the player.
    ASSERT_EQ(fakePlayer->replacedItems().size(), 1u);
    EXPECT_EQ(playedAsset()->url(), clip("long.mp4"));
    // Dropping the stale load is not reported as an end of playback.
    EXPECT_EQ(count("end"), 0u);
}

TEST_F(HandoffTest, ShuttingDownOrDestroyingTheEngineEndsItsSession) {
    engine = makeDrivenEngine();
    openFromPage("basic.mp4");
    ASSERT_EQ(server->liveSessions().size(), 1u);
    engine->shutdown();
    EXPECT_TRUE(server->liveSessions().empty());

    auto player = std::make_unique<platform::media::testing::FakePlayer>();
    // The engine takes ownership of the player, so this plain pointer serves only while the engine
    // lives and is not used after the reset.
    auto* driven = player.get();
    auto doomed = AVPlayerEngine::create(std::move(player));
    // A referrer set directly is enough for a session; applyWebHandoff is not needed.
    doomed->setReferrer(pageURL);
    doomed->load(MediaURL{web->url("/basic.mp4")}, false, std::nullopt, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !driven->replacedItems().empty(); }));
    ASSERT_EQ(server->liveSessions().size(), 1u);
    // Neither stop nor shutdown is called first, so the session has to end through the destruction
    // itself.
    doomed.reset();
    EXPECT_TRUE(server->liveSessions().empty());
}

}  // namespace
}  // namespace mirl
