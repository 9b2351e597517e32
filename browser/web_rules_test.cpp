/*
 * Checks two sets of rules on plain values, with no web engine running: which request paths are
 * media, and which cookies go into the header for a request.
 */
#include <gtest/gtest.h>

#include "browser/web_cookie_header.h"
#include "browser/web_media_request_rules.h"

namespace mirl {
namespace {

TEST(WebMediaRequestRulesTest, ManifestsAndMediaFilesAreMediaSegmentsAndPagesAreNot) {
    struct Case {
        const char* path;
        bool forElement;
        std::optional<std::string> kind;
    };
    // A missing kind means the request is not media. The same path can fall either way:
    // "/api/stream" is refused for the page but is "media" for an element.
    const Case cases[] = {
        {"/live/master.m3u8", false, "hls"},
        {"/LIVE/INDEX.M3U8", false, "hls"},
        {"/dash/manifest.mpd", false, "dash"},
        {"/v/clip.mp4", false, "video"},
        {"/v/clip.webm", false, "video"},
        {"/a/track.m4a", false, "audio"},
        // Segments are fetched by the stream, never played on their own.
        {"/live/seg00001.ts", true, std::nullopt},
        {"/dash/chunk-1.m4s", true, std::nullopt},
        {"/page.html", false, std::nullopt},
        {"/script.js", false, std::nullopt},
        {"/api/stream", false, std::nullopt},
        // What the engine fetched for a media element is media whatever
        // its name.
        {"/api/stream", true, "media"},
        {"/dir.mp4/", false, std::nullopt},
        {"/", true, "media"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WebMediaRequestRules::kindOf(c.path, c.forElement), c.kind) << c.path;
    }
}

TEST(WebCookieHeaderTest, OnlyCookiesForTheRequestsHostPathAndSchemeGo) {
    // A leading dot on the domain lets a cookie cover subdomains; without it the host must be the
    // same. The values of "broken" and "semi" hold a line break and a semicolon, which would split
    // the header, so neither appears in an expected result.
    const std::vector<WebCookie> cookies = {
        {"host", "1", "cdn.example.org", "/", false},
        {"domain", "2", ".example.org", "/", false},
        {"deep", "3", "cdn.example.org", "/live", false},
        {"secure", "4", "cdn.example.org", "/", true},
        {"other", "5", "other.org", "/", false},
        {"sibling", "6", "www.example.org", "/", false},
        {"broken", "7\r\nX-Injected: 1", "cdn.example.org", "/", false},
        {"semi", "a;b", "cdn.example.org", "/", false},
    };
    // The cookie with the longer path, "deep", comes first; those with equal paths keep their list
    // order.
    EXPECT_EQ(WebCookieHeader::forRequest(cookies, "cdn.example.org", "/live/seg.ts", true),
              "deep=3; host=1; domain=2; secure=4");
    // With the last argument false the secure cookie stays out, and the upper-case host still
    // matches.
    EXPECT_EQ(WebCookieHeader::forRequest(cookies, "CDN.example.org", "/live/seg.ts", false),
              "deep=3; host=1; domain=2");
    // "/live" does not cover "/lively".
    EXPECT_EQ(WebCookieHeader::forRequest(cookies, "cdn.example.org", "/lively", false),
              "host=1; domain=2");
    // A dotted domain also covers the bare domain itself.
    EXPECT_EQ(WebCookieHeader::forRequest(cookies, "example.org", "/", false), "domain=2");
    // A host that merely ends in the domain's letters is another site.
    EXPECT_EQ(WebCookieHeader::forRequest(cookies, "badexample.org", "/", false), "");
    EXPECT_EQ(WebCookieHeader::forRequest({}, "cdn.example.org", "/", true), "");
}

}  // namespace
}  // namespace mirl
