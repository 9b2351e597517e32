#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/asset.h"
#include "platform/media/media_error.h"
#include "platform/media/media_time.h"

namespace mirl::platform::media {

// Decodes one audio track of an asset to interleaved signed 16-bit
// little-endian PCM at a chosen rate and channel count, limited to a time
// range. Works on a demuxer and decoder of its own; used from one thread.
class AssetReader {
  public:
    enum class Status { unknown, reading, completed, failed, cancelled };

    struct PcmFormat {
        int sampleRate = 16000;
        int channelCount = 1;
    };

    // The track of that id, or the asset's first audio track.
    AssetReader(std::shared_ptr<Asset> asset, std::optional<std::int32_t> trackId,
                PcmFormat format);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    // Before startReading(); an invalid duration reads to the end.
    void setTimeRange(MediaTimeRange range);
    // False, with status() failed and error() set, when the asset cannot be
    // opened, has no such audio track or the decoder cannot start.
    bool startReading();
    // The next run of samples; none at the end of the range, after a failure
    // or after cancelReading().
    std::optional<std::vector<std::uint8_t>> copyNextSampleBuffer();
    void cancelReading();

    Status status() const { return status_; }
    const std::optional<MediaError>& error() const { return error_; }

    // The whole range at once: the PCM bytes, or none when nothing was read.
    static std::optional<std::vector<std::uint8_t>> readPcm(
        std::shared_ptr<Asset> asset, std::optional<std::int32_t> trackId, MediaTimeRange range,
        PcmFormat format, std::optional<MediaError>* error = nullptr);

  private:
    struct Decoder;
    std::shared_ptr<Asset> asset_;
    std::optional<std::int32_t> trackId_;
    PcmFormat format_;
    MediaTimeRange range_{MediaTime::zero(), MediaTime::invalid()};
    Status status_ = Status::unknown;
    std::optional<MediaError> error_;
    std::unique_ptr<Decoder> decoder_;
};

}  // namespace mirl::platform::media
