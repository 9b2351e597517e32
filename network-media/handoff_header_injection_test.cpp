/*
 * Checks which requests carry an owner's header set. Each test takes a fresh owner key, activates
 * a set for a media URL, then asks hasHeaders or headersForRequest about other URLs. The calls are
 * static, so what a test activates belongs to the process and not to a fixture. That is why the
 * tests end by deactivating their owners.
 */
#include "network-media/handoff_header_injection.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Headers = HandoffHeaderInjection::Headers;

// Both owners use the same media URL, so only the owner key can keep their sets apart.
TEST(HandoffHeaderInjectionTest, EachOwnerKeepsItsOwnSet) {
    const auto first = HandoffHeaderInjection::makeOwner();
    const auto second = HandoffHeaderInjection::makeOwner();
    ASSERT_NE(first, second);
    const std::string media = "https://cdn.example/v.mp4";
    HandoffHeaderInjection::activate(first, {{"Referer", "https://a.example/"}}, media);
    HandoffHeaderInjection::activate(second, {{"Referer", "https://b.example/"}}, media);

    // The second owner stops while the first is still active. The first set must still be there
    // afterwards, which the Referer lookup below shows.
    HandoffHeaderInjection::deactivate(second);
    EXPECT_FALSE(HandoffHeaderInjection::hasHeaders(second, media));
    EXPECT_TRUE(HandoffHeaderInjection::headersForRequest(second, media).empty());
    EXPECT_EQ(HandoffHeaderInjection::headersForRequest(first, media).at("Referer"),
              "https://a.example/");

    // Activating again replaces the set rather than merging into it.
    HandoffHeaderInjection::activate(first, {{"Origin", "https://a.example"}}, media);
    // Comparing the whole map also shows that the earlier Referer is gone. Looking up Origin alone
    // would pass for a merged set too.
    EXPECT_EQ(HandoffHeaderInjection::headersForRequest(first, media),
              (Headers{{"Origin", "https://a.example"}}));
    HandoffHeaderInjection::deactivate(first);
    EXPECT_TRUE(HandoffHeaderInjection::headersForRequest(first, media).empty());
}

// A page's cookies go to the media's own origin, never to another host, port
// or scheme, and never to a URL that is not http(s).
TEST(HandoffHeaderInjectionTest, HeadersGoOnlyToTheMediaOrigin) {
    const auto owner = HandoffHeaderInjection::makeOwner();
    HandoffHeaderInjection::activate(owner, {{"Cookie", "s=1"}},
                                     "https://CDN.example/path/master.m3u8");
    // The media host is activated as "CDN.example", so the first row also covers host case. Port
    // 443 equals no port for https, while 8443 is another origin. A host that merely begins with
    // the media's host must not match, and an upper-case scheme is refused because the scheme is
    // compared exactly.
    const struct {
        const char* url;
        bool carries;
    } cases[] = {
        {"https://cdn.example/path/seg1.ts", true},
        {"https://cdn.example:443/other/key.bin", true},
        {"https://cdn.example:8443/seg1.ts", false},
        {"http://cdn.example/seg1.ts", false},
        {"https://tracker.example/pixel", false},
        {"https://cdn.example.evil.example/seg1.ts", false},
        {"HTTPS://cdn.example/seg1.ts", false},
        {"ftp://cdn.example/seg1.ts", false},
        {"cdn.example/seg1.ts", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // Names the URL in a failure message, since all rows share the same two expectations.
        SCOPED_TRACE(c.url);
        EXPECT_EQ(HandoffHeaderInjection::hasHeaders(owner, c.url), c.carries);
        EXPECT_EQ(HandoffHeaderInjection::headersForRequest(owner, c.url).empty(), !c.carries);
    }
    HandoffHeaderInjection::deactivate(owner);
}

TEST(HandoffHeaderInjectionTest, PlaylistNamedOriginsJoinUntilTheNextActivate) {
    const auto owner = HandoffHeaderInjection::makeOwner();
    const std::string segment = "https://edge.example/seg1.ts";
    HandoffHeaderInjection::extendTo(owner, segment);  // nothing active: no effect
    HandoffHeaderInjection::activate(owner, {{"Referer", "https://page.example/"}},
                                     "https://origin.example/master.m3u8");
    // The set is active now and the segment's host still gets nothing, so the extendTo made before
    // activation was not remembered.
    EXPECT_FALSE(HandoffHeaderInjection::hasHeaders(owner, segment));
    HandoffHeaderInjection::extendTo(owner, segment);
    EXPECT_TRUE(HandoffHeaderInjection::hasHeaders(owner, segment));

    // The arguments equal those of the first activation, so the lost access to the segment can
    // only come from activate resetting the joined origins.
    HandoffHeaderInjection::activate(owner, {{"Referer", "https://page.example/"}},
                                     "https://origin.example/master.m3u8");
    EXPECT_FALSE(HandoffHeaderInjection::hasHeaders(owner, segment));
    HandoffHeaderInjection::deactivate(owner);
}

// The URL asked about is the media URL itself, so scope cannot explain the refusal; only the empty
// set can.
TEST(HandoffHeaderInjectionTest, AnEmptySetMeansNoHeaders) {
    const auto owner = HandoffHeaderInjection::makeOwner();
    HandoffHeaderInjection::activate(owner, {}, "https://cdn.example/v.mp4");
    EXPECT_FALSE(HandoffHeaderInjection::hasHeaders(owner, "https://cdn.example/v.mp4"));
    HandoffHeaderInjection::deactivate(owner);
}

}  // namespace
}  // namespace mirl
