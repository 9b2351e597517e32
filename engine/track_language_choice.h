#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/playback_engine.h"

namespace mirl {

// The track of `type` ("audio", "sub") that the user's comma-separated list
// of languages ("de,en") picks: the first of that type in the earliest
// listed language that has one. A code matches its two- and three-letter
// forms ("de", "ger") and a region of it ("en" matches "en-GB"). None when
// the list is empty or names no language of the tracks.
std::optional<std::int64_t> trackInPreferredLanguage(const std::vector<TrackEntry>& tracks,
                                                     const std::string& type,
                                                     const std::string& languages);

}  // namespace mirl
