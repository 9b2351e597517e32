#pragma once
// Video of one asset with audio of another, both aligned at time zero: the
// first video track of one asset and the first audio track of another (or
// of the same) asset, each inserted from its start for a given duration.
#include <memory>
#include <optional>

#include "platform/media/asset.h"

namespace mirl::platform::media {

class Composition {
  public:
    struct Segment {
        std::shared_ptr<Asset> asset;
        int32_t trackId = 0;
        MediaTime duration;
    };

    static std::shared_ptr<Composition> make() {
        return std::shared_ptr<Composition>(new Composition());
    }

    // Inserts [0, duration) of the track at time zero. Throws MediaError when
    // the composition already holds a track of that type, when the track is
    // not of that type, or when the duration is not a positive number.
    void insertVideoTrack(std::shared_ptr<Asset> asset, const AssetTrack& track,
                          MediaTime duration);
    void insertAudioTrack(std::shared_ptr<Asset> asset, const AssetTrack& track,
                          MediaTime duration);

    const std::optional<Segment>& video() const { return video_; }
    const std::optional<Segment>& audio() const { return audio_; }
    // The longer of the two segments.
    MediaTime duration() const;

  private:
    Composition() = default;
    static Segment checked(std::shared_ptr<Asset> asset, const AssetTrack& track,
                           MediaTime duration, MediaType type,
                           const std::optional<Segment>& existing);
    std::optional<Segment> video_;
    std::optional<Segment> audio_;
};

}  // namespace mirl::platform::media
