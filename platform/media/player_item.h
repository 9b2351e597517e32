#pragma once
// What a player plays: an asset or a composition, with its loading state.
// An item starts loading when it is put into a player. Property observers,
// notifications and cue handlers are called from the layer's threads; every
// registration is removed by invalidating its token. Thread-safe.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/asset.h"
#include "platform/media/audio_tap.h"
#include "platform/media/composition.h"
#include "platform/media/media_error.h"
#include "platform/media/media_time.h"
#include "platform/media/observation.h"
#include "platform/media/subtitle_cue.h"

namespace mirl::platform::media {

enum class PlayerItemStatus { unknown = 0, readyToPlay = 1, failed = 2 };

enum class PlayerItemProperty {
    status,
    duration,
    presentationSize,
    loadedTimeRanges,
    playbackBufferEmpty,
    playbackLikelyToKeepUp,
    playbackBufferFull,
    readyForDisplay,
};

struct AccessLogEvent {
    std::string uri;
    int64_t numberOfBytesTransferred = 0;
    int numberOfStalls = 0;
    // Seconds of media presented.
    double durationWatched = 0;
};

class PlayerItem {
  public:
    static std::shared_ptr<PlayerItem> make(std::shared_ptr<Asset> asset);
    static std::shared_ptr<PlayerItem> make(std::shared_ptr<Composition> composition);
    ~PlayerItem();

    // The asset, or for a composition the asset of its video (else audio).
    std::shared_ptr<Asset> asset() const;
    std::shared_ptr<Composition> composition() const;

    PlayerItemStatus status() const;
    // Set once the status is failed.
    std::optional<MediaError> error() const;
    // Invalid until known; indefinite for live streams.
    MediaTime duration() const;
    // The picture size after aspect ratio and rotation; zero without video.
    Size presentationSize() const;
    std::vector<MediaTimeRange> loadedTimeRanges() const;
    // For a file cut short, up to where its data ends.
    std::vector<MediaTimeRange> seekableTimeRanges() const;
    bool isPlaybackBufferEmpty() const;
    bool isPlaybackLikelyToKeepUp() const;
    bool isPlaybackBufferFull() const;
    // The item's first picture went to the sinks (for media without video,
    // its first sound is ready); stays true for the item's life, through
    // seeks.
    bool isReadyForDisplay() const;
    AccessLogEvent accessLog() const;

    // Selects an option of the asset's audible or legible group; none turns
    // subtitles off (audio always keeps one option).
    void selectMediaOption(const std::optional<MediaSelectionOption>& option,
                           MediaCharacteristic characteristic);
    std::optional<MediaSelectionOption> selectedMediaOption(
        MediaCharacteristic characteristic) const;

    // initial: also call once right away (from the calling thread).
    ObservationToken observe(PlayerItemProperty property, std::function<void()> handler,
                             bool initial = false);
    // Once per play-through, when playback reaches the end.
    ObservationToken onDidPlayToEnd(std::function<void()> handler);
    // Reading or decoding failed after the item became ready.
    ObservationToken onFailedToPlayToEnd(std::function<void(const MediaError&)> handler);
    // The cues of the selected legible option due now, whenever that set
    // changes (an empty list clears).
    ObservationToken onSubtitleCues(std::function<void(const std::vector<SubtitleCue>&)> handler);

    // The tap receives the mono mix of what this item plays, until replaced
    // or cleared with null.
    void setAudioTap(std::shared_ptr<AudioTap> tap);
    // The tap in place, so whoever replaces it can put it back.
    std::shared_ptr<AudioTap> audioTap() const;

    struct State;
    // Internal to the layer.
    const std::shared_ptr<State>& state() const { return state_; }

  private:
    PlayerItem() = default;
    std::shared_ptr<State> state_;
};

}  // namespace mirl::platform::media
