/*
 * Checks which requests receive the stored cookie and which input empties the store. The tests
 * share one static store, so each sets what it needs and the fixture clears it afterwards.
 */
#include "network-media/web_handoff_cookies.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

class WebHandoffCookiesTest : public ::testing::Test {
  protected:
    // The entry outlives the fixture, and would otherwise be seen by the next test in the same
    // process.
    void TearDown() override { WebHandoffCookies::clear(); }
};

TEST_F(WebHandoffCookiesTest, GoOnlyToTheMediasOriginOnItsPagesSession) {
    WebHandoffCookies::set("http://127.0.0.1:8000/page.html",
                           "http://127.0.0.1:8000/hls/index.m3u8", "session=1");
    const WebHandoffCookies::Headers session{{"Referer", "http://127.0.0.1:8000/page.html"}};
    // Another path on the same origin still gets the cookie: the file name plays no part.
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "http://127.0.0.1:8000/hls/seg1.ts"),
              "session=1");
    // The next three differ from the media's origin in one part each: the port, the scheme, then
    // the host. Hosts are compared as text, so localhost does not match 127.0.0.1.
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "http://127.0.0.1:8001/hls/seg1.ts"),
              std::nullopt);
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "https://127.0.0.1:8000/hls/seg1.ts"),
              std::nullopt);
    EXPECT_EQ(WebHandoffCookies::cookieFor(session, "http://localhost:8000/hls/seg1.ts"),
              std::nullopt);
    // A session without a Referer gets nothing, even for the right origin.
    EXPECT_EQ(WebHandoffCookies::cookieFor({}, "http://127.0.0.1:8000/hls/seg1.ts"), std::nullopt);
    EXPECT_EQ(WebHandoffCookies::cookieFor({{"Referer", "http://127.0.0.1:8000/other.html"}},
                                           "http://127.0.0.1:8000/hls/seg1.ts"),
              std::nullopt);
}

TEST_F(WebHandoffCookiesTest, DefaultPortsAreTheSameOrigin) {
    WebHandoffCookies::set("https://example.org/", "https://cdn.example.org/a.m3u8", "k=v");
    // The stored URL has no port and the target names 443, the https default.
    EXPECT_EQ(WebHandoffCookies::cookieFor({{"Referer", "https://example.org/"}},
                                           "https://cdn.example.org:443/b.ts"),
              "k=v");
}

TEST_F(WebHandoffCookiesTest, AHeaderThatCouldBreakItsLineOrAnEmptyOneClears) {
    const WebHandoffCookies::Headers session{{"Referer", "https://example.org/"}};
    // The explicit length 5 keeps the NUL and the letter after it in the string.
    for (const std::string& bad :
         {std::string("a=1\r\nX-Evil: 1"), std::string("a=1\0b", 5), std::string()}) {
        // A good header is stored first, so an empty result shows that the bad one cleared it
        // rather than that nothing was ever there.
        WebHandoffCookies::set("https://example.org/", "https://example.org/a.mp4", "ok=1");
        WebHandoffCookies::set("https://example.org/", "https://example.org/a.mp4", bad);
        EXPECT_EQ(WebHandoffCookies::cookieFor(session, "https://example.org/a.mp4"), std::nullopt);
    }
}

}  // namespace
}  // namespace mirl
