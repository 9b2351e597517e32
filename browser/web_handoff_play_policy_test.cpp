/*
 * Pins down two decisions about sources: when a page's source may be handed off without asking,
 * and which sources count as progressive MP4.
 */
#include <gtest/gtest.h>

#include "player/player_web_browser.h"

namespace mirl {
namespace {

WebHandoffProbeSource source(std::string label, std::optional<std::string> audio = std::nullopt) {
    WebHandoffProbeSource s;
    s.id = label;
    s.url = "https://example.org/" + label;
    // The label is moved last because the id and the address are built from it.
    s.label = std::move(label);
    s.audioURL = std::move(audio);
    return s;
}

TEST(WebHandoffPlayPolicyTest, HandsOffOnlyTheOneSourceOfAPage) {
    EXPECT_EQ(WebHandoffPlayPolicy::autoHandoffSource({}), std::nullopt);
    EXPECT_EQ(WebHandoffPlayPolicy::autoHandoffSource({source("a")}), source("a"));
    // Two sources leave a choice open, so none is picked.
    EXPECT_EQ(WebHandoffPlayPolicy::autoHandoffSource({source("a"), source("b")}), std::nullopt);
}

TEST(WebHandoffPlayPolicyTest, ProgressiveMP4IsAnMP4LabelWithoutSeparateAudio) {
    EXPECT_TRUE(WebHandoffPlayPolicy::isProgressiveMP4Source(source("720p MP4")));
    EXPECT_TRUE(WebHandoffPlayPolicy::isProgressiveMP4Source(source("clip.mp4")));
    // The label is matched in whatever case it is written.
    EXPECT_TRUE(WebHandoffPlayPolicy::isProgressiveMP4Source(source("Mp4")));
    EXPECT_FALSE(WebHandoffPlayPolicy::isProgressiveMP4Source(source("HLS")));
    // The label alone would pass; the separate audio address makes the difference.
    EXPECT_FALSE(WebHandoffPlayPolicy::isProgressiveMP4Source(
        source("1080p MP4", "https://example.org/audio.m4a")));
}

}  // namespace
}  // namespace mirl
