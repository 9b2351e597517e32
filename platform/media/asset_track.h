#pragma once
// The description of one stream of an asset, fully loaded when the asset's
// track load completes.
#include <cstdint>
#include <string>

#include "platform/media/media_types.h"

namespace mirl::platform::media {

struct AssetTrack {
    // Persistent id within the asset: the stream index + 1 (0 is invalid).
    int32_t trackId = 0;
    MediaType mediaType = MediaType::video;
    // Coded picture size with the sample aspect ratio applied (video only).
    Size naturalSize;
    // From the display matrix; identity when there is none.
    AffineTransform preferredTransform;
    // Frames per second; 0 for a still image (cover art) or when unknown.
    double nominalFrameRate = 0;
    // ISO 639-2 code from the stream's metadata; empty when unknown.
    std::string languageCode;
    // Big-endian four-character code ('avc1', 'mp4a'), 0 when the codec has none.
    uint32_t codecFourCC = 0;
    // FFmpeg's short codec name ("h264", "aac", "mov_text", "subrip").
    std::string codecName;
    std::string title;
    bool isDefault = false;
    // Audio only.
    int sampleRate = 0;
    int channelCount = 0;
};

// The four characters of a code, or "unknown" when a byte is not printable
// ASCII or the code is 0.
std::string fourCCString(uint32_t code);

}  // namespace mirl::platform::media
