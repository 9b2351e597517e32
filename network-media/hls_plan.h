#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/http/http_request.h"

namespace mirl {

// The AES-128 key of a segment: where it is, and the IV (none: the
// segment's media sequence number, as HLS prescribes).
struct HLSKey {
    std::string url;
    std::optional<std::array<std::uint8_t, 16>> iv;
    bool operator==(const HLSKey&) const = default;
};

struct HLSSegment {
    std::string url;
    std::optional<platform::http::ByteRange> range;
    std::uint64_t sequence = 0;
    std::optional<HLSKey> key;
};

// What saving one HLS stream fetches, in order.
struct HLSPlan {
    std::string mediaURL;
    std::vector<HLSSegment> segments;
    std::optional<HLSSegment> initSegment;
    // "mp4" for fragmented MP4, "aac" for raw audio, otherwise "ts".
    std::string containerExtension;
};

}  // namespace mirl
