/*
 * Checks the lookup tables for file types and subtitle encodings, and the conversion of a subtitle
 * scale for display. The cases only read what the calls return and set nothing, so they don't
 * depend on the order they run in.
 */
#include "foundation/utility_file_types.h"

#include <gtest/gtest.h>

#include "foundation/subtitle_encodings.h"

namespace mirl {
namespace {

TEST(UtilityFileTypesTest, MediaTypeOfAnExtensionInAnyCase) {
    EXPECT_EQ(Utility::mediaType("MKV"), TrackType::video);
    EXPECT_EQ(Utility::mediaType("FlAc"), TrackType::audio);
    EXPECT_EQ(Utility::mediaType("webvtt"), TrackType::sub);
    // The subtitle row of the type table holds just srt, vtt and webvtt, so "ass" has no media
    // type.
    EXPECT_EQ(Utility::mediaType("ass"), std::nullopt);
    EXPECT_EQ(Utility::mediaType(""), std::nullopt);
}

TEST(UtilityFileTypesTest, TablesHaveTheirSizesAndOrder) {
    const auto& table = Utility::fileExtensionsByType();
    EXPECT_EQ(table.at(TrackType::video).size(), 25u);
    EXPECT_EQ(table.at(TrackType::audio).size(), 18u);
    EXPECT_EQ(table.at(TrackType::sub), (std::vector<std::string>{"srt", "vtt", "webvtt"}));
    EXPECT_EQ(table.count(TrackType::secondSub), 0u);
    EXPECT_EQ(Utility::playableFileExtensions().size(), 12u);
    EXPECT_EQ(Utility::playableFileExtensions().back(), "mirl");
    const auto& panel = Utility::externalSubtitlePanelExtensions();
    EXPECT_EQ(panel.size(), 15u);
    EXPECT_EQ(panel.front(), "srt");
    EXPECT_EQ(panel[3], "mp4");
}

TEST(UtilityFileTypesTest, SubtitleEncodingsStartWithAutoDetect) {
    const auto& list = subtitleEncodings();
    // Stops the case on a wrong size, because indexing a shorter list below would be undefined.
    ASSERT_EQ(list.size(), 44u);
    EXPECT_EQ(list[0].title, "Auto detect");
    EXPECT_EQ(list[0].codePage, "auto");
    EXPECT_EQ(list[1].codePage, "UTF-8");
    EXPECT_EQ(list.back().title, "Western European (LATIN-9)");
}

TEST(UtilityFileTypesTest, DisplaySubtitleScale) {
    EXPECT_EQ(Utility::toDisplaySubScale(1.0), 1.0);
    EXPECT_EQ(Utility::toDisplaySubScale(2.5), 2.5);
    // A factor below 1 is expected as its negated reciprocal: 1 / 0.8 = 1.25, hence -1.25.
    EXPECT_EQ(Utility::toDisplaySubScale(0.8), -1.25);
    EXPECT_EQ(Utility::toDisplaySubScale(0.5), -2);
    EXPECT_EQ(Utility::toDisplaySubScale(0.25), -4);
}

}  // namespace
}  // namespace mirl
