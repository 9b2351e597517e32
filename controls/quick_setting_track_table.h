#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/playback_track.h"

// The rows of the quick settings panel's track tables: a "<None>" row first,
// then one row per track.
namespace mirl::QuickSettingTrackTable {

struct Row {
    // "●" on the selected row, empty otherwise.
    std::string chosen;
    std::string name;
    std::string idText;
    bool operator==(const Row&) const = default;
};

std::vector<Row> rows(const std::vector<PlaybackTrack>& tracks,
                      std::optional<std::int64_t> selectedId);

// The track id a clicked row selects: 0 for the "<None>" row. None for a row
// the current list no longer has (the list may have changed since the table
// was drawn).
std::optional<std::int64_t> trackIdForRow(const std::vector<PlaybackTrack>& tracks, int row);

}  // namespace mirl::QuickSettingTrackTable
