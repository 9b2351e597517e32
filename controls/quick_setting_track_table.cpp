/*
 * Turns a track list into table rows and a clicked row back into a track id, with row 0 standing
 * for no track.
 */
#include "controls/quick_setting_track_table.h"

#include "foundation/localization.h"

namespace mirl::QuickSettingTrackTable {
namespace {

const std::string chosenMark = "\u25CF";

}  // namespace

std::vector<Row> rows(const std::vector<PlaybackTrack>& tracks,
                      std::optional<std::int64_t> selectedId) {
    std::vector<Row> result;
    result.reserve(tracks.size() + 1);
    // An empty selectedId is not equal to 0, so then this row carries no mark either.
    result.push_back(
        {selectedId == 0 ? chosenMark : "", Localization::string("track.none", "<None>"), ""});
    for (const auto& track : tracks) {
        result.push_back(
            {selectedId == track.id() ? chosenMark : "", track.infoString(), track.idString()});
    }
    return result;
}

std::optional<std::int64_t> trackIdForRow(const std::vector<PlaybackTrack>& tracks, int row) {
    if (row == 0) return 0;
    // Row 0 shifts the tracks by one, so a row equal to the list's size is still valid: with two
    // tracks, row 2 is the second.
    if (row < 1 || static_cast<std::size_t>(row) > tracks.size()) return std::nullopt;
    return tracks[static_cast<std::size_t>(row - 1)].id();
}

}  // namespace mirl::QuickSettingTrackTable
