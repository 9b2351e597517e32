/*
 * Checks that the rows and the way back from row to id agree on the extra first row, and that rows
 * outside the list give no id.
 */
#include "controls/quick_setting_track_table.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

// Sets the id and the title and leaves the other fields at their defaults.
PlaybackTrack track(std::int64_t id, const std::string& title) {
    PlaybackTrack::Fields fields;
    fields.id = id;
    fields.title = title;
    return PlaybackTrack(fields);
}

TEST(QuickSettingTrackTable, WithoutTracksOnlyTheNoneRowIsThereMarkedWhenIdIsZero) {
    const auto rows = QuickSettingTrackTable::rows({}, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (QuickSettingTrackTable::Row{"\u25CF", "<None>", ""}));
    // No known selection differs from id 0: the row is there but unmarked.
    EXPECT_EQ(QuickSettingTrackTable::rows({}, std::nullopt)[0].chosen, "");
}

TEST(QuickSettingTrackTable, TheSelectedTrackCarriesTheMark) {
    const std::vector<PlaybackTrack> tracks{track(1, "English"), track(2, "French")};
    const auto rows = QuickSettingTrackTable::rows(tracks, 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].chosen, "");
    EXPECT_EQ(rows[1].chosen, "");
    EXPECT_EQ(rows[2].chosen, "\u25CF");
    // Compared with the track's own texts, so the test does not depend on how they are worded.
    EXPECT_EQ(rows[2].idText, tracks[1].idString());
    EXPECT_EQ(rows[2].name, tracks[1].infoString());
}

TEST(QuickSettingTrackTable, ARowIsCheckedAgainstTheCurrentListBeforeIndexing) {
    const std::vector<PlaybackTrack> tracks{track(4, "a"), track(9, "b")};
    EXPECT_EQ(QuickSettingTrackTable::trackIdForRow(tracks, 0), 0);
    EXPECT_EQ(QuickSettingTrackTable::trackIdForRow(tracks, 2), 9);
    // Two tracks make rows 0 to 2, so 3 is the first row past the end.
    EXPECT_EQ(QuickSettingTrackTable::trackIdForRow(tracks, 3), std::nullopt);
    EXPECT_EQ(QuickSettingTrackTable::trackIdForRow(tracks, -1), std::nullopt);
    EXPECT_EQ(QuickSettingTrackTable::trackIdForRow({}, 1), std::nullopt);
}

}  // namespace
}  // namespace mirl
