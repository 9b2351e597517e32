#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/media/asset.h"

namespace mirl {

// Audio windows of the playing media as 16 kHz mono 16-bit WAV files in the
// live-caption temporary folder. A returned file belongs to the caller.
class LiveCaptionSpeechPipeline {
  public:
    using File = std::optional<std::filesystem::path>;

    // The window of the asset's audio: from the HLS stream's own segments
    // when the asset is a playlist, else decoded from its first audio track.
    // Handed-off media is read from its original URL. Blocks: worker threads
    // only; network reads are bounded by timeouts.
    static File extractFromAsset(const std::shared_ptr<platform::media::Asset>& asset, double start,
                                 double duration);

    // Decodes [start, start + duration) of the track to 16 kHz mono and
    // writes it; `label` names the route in log lines. Blocks.
    static File extractViaReader(const std::shared_ptr<platform::media::Asset>& asset,
                                 std::optional<std::int32_t> trackId, double start, double duration,
                                 const std::string& label);

    // The window made non-negative and at least 0.1 s long and, with a known
    // length T, starting no later than T - 0.1.
    static std::pair<double, double> clampedClipRange(std::optional<double> assetSeconds,
                                                      double start, double duration);

    // A canonical 44-byte PCM header and the samples, written atomically.
    static bool writeWAV(const std::string& pcm, int sampleRate, int channels,
                         const std::filesystem::path& file);
    static std::string wavHeader(std::uint32_t pcmBytes, int sampleRate, int channels);

  private:
    static std::shared_ptr<platform::media::Asset> resolveReadableAsset(
        const std::shared_ptr<platform::media::Asset>& asset);
};

}  // namespace mirl
