/*
 * Holds at most one video and one audio segment, each made of an asset, a track id and a duration.
 * Both inserts go through the same check, which throws before anything is assigned, so a refused
 * insert leaves the composition as it was.
 */
#include "platform/media/composition.h"

namespace mirl::platform::media {

Composition::Segment Composition::checked(std::shared_ptr<Asset> asset, const AssetTrack& track,
                                          MediaTime duration, MediaType type,
                                          const std::optional<Segment>& existing) {
    if (existing)
        throw MediaError(MediaError::Kind::unrecognizedFormat,
                         "The composition already has a track of this type.");
    if (!asset || track.mediaType != type)
        throw MediaError(MediaError::Kind::noPlayableStreams,
                         "The track cannot be inserted as this media type.");
    // isNumeric() is tested first, so seconds() is compared only for a time that is a number.
    if (!duration.isNumeric() || duration.seconds() <= 0)
        throw MediaError(MediaError::Kind::corruptData,
                         "The time range to insert is empty or not a number.");
    return Segment{std::move(asset), track.trackId, duration};
}

void Composition::insertVideoTrack(std::shared_ptr<Asset> asset, const AssetTrack& track,
                                   MediaTime duration) {
    video_ = checked(std::move(asset), track, duration, MediaType::video, video_);
}

void Composition::insertAudioTrack(std::shared_ptr<Asset> asset, const AssetTrack& track,
                                   MediaTime duration) {
    audio_ = checked(std::move(asset), track, duration, MediaType::audio, audio_);
}

// The longer segment decides: 10 seconds of video with 12 of audio gives 12, and an empty
// composition gives zero.
MediaTime Composition::duration() const {
    MediaTime result = MediaTime::zero();
    if (video_ && video_->duration > result) result = video_->duration;
    if (audio_ && audio_->duration > result) result = audio_->duration;
    return result;
}

}  // namespace mirl::platform::media
