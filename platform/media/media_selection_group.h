#pragma once
// Alternative renditions of one characteristic (the audio languages, the
// embedded subtitle streams), in the order the asset lists them.
#include <optional>
#include <string>
#include <vector>

#include "platform/media/media_types.h"

namespace mirl::platform::media {

struct MediaSelectionOption {
    std::string displayName;
    // BCP-47-like identifier from the stream language ("en", "de"); absent
    // when the stream has none.
    std::optional<std::string> localeIdentifier;
    MediaType mediaType = MediaType::audio;
    // The AssetTrack this option selects.
    int32_t trackId = 0;
    std::string codecName;
    bool operator==(const MediaSelectionOption& o) const { return trackId == o.trackId; }
};

struct MediaSelectionGroup {
    MediaCharacteristic characteristic = MediaCharacteristic::audible;
    std::vector<MediaSelectionOption> options;
    bool allowsEmptySelection = true;
    // The option the asset marks as default (or the first one).
    std::optional<MediaSelectionOption> defaultOption;
};

}  // namespace mirl::platform::media
