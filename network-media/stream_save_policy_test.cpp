/*
 * Pins down the save policy with literal URLs: which media can be saved, what counts as an HLS
 * playlist and which file name is proposed. The tests call static functions, so they need no
 * fixture and can run in any order.
 */
#include "network-media/stream_save_policy.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

using Reason = StreamSaveUnavailableReason;

TEST(StreamSavePolicyTest, StateFollowsTheMediaKind) {
    // The network flag is true here, so the missing URL alone must decide the result.
    EXPECT_EQ(StreamSavePolicy::state(std::nullopt, true),
              StreamSaveState::unavailable(Reason::noMediaLoaded));
    EXPECT_EQ(StreamSavePolicy::state("file:///videos/a.mp4", false),
              StreamSaveState::unavailable(Reason::notNetworkMedia));
    // The upper-case extension checks that DASH detection ignores case.
    EXPECT_EQ(StreamSavePolicy::state("https://cdn.example/live/stream.MPD", true),
              StreamSaveState::unavailable(Reason::adaptiveStream));
    // Both save engines handle these.
    EXPECT_EQ(StreamSavePolicy::state("https://cdn.example/v/index.m3u8", true),
              StreamSaveState::ready());
    EXPECT_EQ(StreamSavePolicy::state("https://cdn.example/v/clip.mp4", true),
              StreamSaveState::ready());
}

TEST(StreamSavePolicyTest, KnowsAnHLSManifest) {
    EXPECT_TRUE(StreamSavePolicy::isHLSManifest("https://a.example/x/index.m3u8?token=1"));
    // Here only the query names the playlist type, which shows that the whole URL text is
    // searched.
    EXPECT_TRUE(StreamSavePolicy::isHLSManifest(
        "https://a.example/play?type=application/vnd.apple.mpegurl"));
    EXPECT_FALSE(StreamSavePolicy::isHLSManifest("https://a.example/clip.mp4"));
}

// The rows cover decoding, a query after the name, playlist extensions, generic stems with good
// and generic titles, an empty path, leading dots and an escaped slash.
TEST(StreamSavePolicyTest, SuggestsANameFromTheURLOrTheTitle) {
    const struct {
        const char* url;
        std::optional<std::string> title;
        std::optional<std::string> extension;
        const char* expected;
    } cases[] = {
        {"https://a.example/films/Big%20Trip.mp4", std::nullopt, std::nullopt, "Big Trip.mp4"},
        {"https://a.example/films/clip.webm?x=1", std::nullopt, std::nullopt, "clip.webm"},
        {"https://a.example/films/clip", std::nullopt, std::nullopt, "clip.mp4"},
        {"https://a.example/hls/lecture-3.m3u8", std::nullopt, "ts", "lecture-3.ts"},
        {"https://a.example/hls/lecture-3.m3u8", std::nullopt, std::nullopt, "lecture-3.mp4"},
        {"https://a.example/hls/index.m3u8", "Lecture 3.m3u8", "mp4", "Lecture 3.mp4"},
        {"https://a.example/hls/index.m3u8", "master.m3u8", "ts", "video.ts"},
        {"https://a.example/", std::nullopt, std::nullopt, "video.mp4"},
        {"https://a.example/a/..hidden.mp4", std::nullopt, std::nullopt, "hidden.mp4"},
        {"https://a.example/a/x%2Fy.mp4", std::nullopt, std::nullopt, "x_y.mp4"},
    };
    for (const auto& c : cases) {
        // Adds the URL to a failure message, as all rows share one assertion.
        SCOPED_TRACE(c.url);
        // The parsed URL is dereferenced unchecked, so a new row needs a URL that parses.
        EXPECT_EQ(StreamSavePolicy::suggestedFilename(*URL::parse(c.url), c.title, c.extension),
                  c.expected);
    }
}

}  // namespace
}  // namespace mirl
