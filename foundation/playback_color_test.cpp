/*
 * Checks the stored text form of colours in both directions and the choice of label colour.
 */
#include "foundation/playback_color.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

TEST(PlaybackColorTest, WritesAndReadsTheStoredForm) {
    EXPECT_EQ((PlaybackColor{1, 1, 1, 1}).playbackColorString(), "1.0/1.0/1.0/1.0");
    EXPECT_EQ((PlaybackColor{0, 0, 0, 0}).playbackColorString(), "0.0/0.0/0.0/0.0");
    PlaybackColor white{1, 1, 1, 1};
    EXPECT_EQ(PlaybackColor::fromPlaybackColorString(white.playbackColorString()), white);

    // The table pins the parser's edges: three numbers get alpha 1, an empty piece is dropped
    // before the numbers are counted, two or five numbers are refused, and 2 passes unclamped.
    struct Case {
        const char* text;
        std::optional<PlaybackColor> color;
    } cases[] = {
        {"a/b/c", std::nullopt},
        {"0.5/0.5/0.5", PlaybackColor{0.5, 0.5, 0.5, 1.0}},
        {" 0.5/0.5/0.5/1", std::nullopt},
        {"0.5/0.5/0.5/1/1", std::nullopt},
        {"0.5//0.25/0.5/1", PlaybackColor{0.5, 0.25, 0.5, 1}},
        {"1/0", std::nullopt},
        {"", std::nullopt},
        {"2/0/0/1", PlaybackColor{2, 0, 0, 1}},
        {"0.5x/0/0", std::nullopt},
    };
    // The text is streamed into the failure message, as all cases share one assertion.
    for (const auto& c : cases) {
        EXPECT_EQ(PlaybackColor::fromPlaybackColorString(c.text), c.color) << c.text;
    }
}

// Saturated yellow and blue fall on opposite sides of the luminance threshold, though both have
// full-strength channels; white and black cover the ends of the range.
TEST(PlaybackColorTest, ContrastingLabelColor) {
    PlaybackColor black{0, 0, 0, 1}, white{1, 1, 1, 1};
    EXPECT_EQ((PlaybackColor{1, 1, 0, 1}).contrastingLabelColor(), black);
    EXPECT_EQ((PlaybackColor{0, 0, 1, 1}).contrastingLabelColor(), white);
    EXPECT_EQ(white.contrastingLabelColor(), black);
    EXPECT_EQ(black.contrastingLabelColor(), white);
}

}  // namespace
}  // namespace mirl
