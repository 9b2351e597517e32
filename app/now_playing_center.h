#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/now_playing_artwork.h"

namespace mirl {

// The application's one entry in the system's media controls: what plays,
// and whether. The Now Playing publisher writes it; the MPRIS service
// reads it and is told after every write. Main thread only.
class NowPlayingCenter {
  public:
    enum class PlaybackState { unknown = 0, playing = 1, paused = 2, stopped = 3, interrupted = 4 };
    enum class MediaType { audio = 1, video = 2 };

    struct Info {
        MediaType mediaType = MediaType::video;
        std::optional<std::string> title, albumTitle, artist;
        // The entry's file or stream, as the player has it.
        std::string assetURL;
        bool isNetworkResource = false;
        double playbackDuration = 0, elapsedPlaybackTime = 0, playbackRate = 0;
        int defaultPlaybackRate = 1;
        // The speed the player plays at when it plays, also while paused
        // (when playbackRate is 0).
        double speed = 1;
        bool loopsFile = false;
        // Rendered once and shared: entries compare by the same picture.
        std::shared_ptr<const NowPlayingArtwork> artwork;
        bool operator==(const Info&) const = default;
    };

    static NowPlayingCenter& defaultCenter();

    const std::optional<Info>& nowPlayingInfo() const { return info_; }
    void setNowPlayingInfo(std::optional<Info> info);
    PlaybackState playbackState() const { return state_; }
    void setPlaybackState(PlaybackState state);

    // Runs after every write.
    std::function<void()> onChange;

    static std::string description(PlaybackState state);

  private:
    std::optional<Info> info_;
    PlaybackState state_ = PlaybackState::unknown;
};

}  // namespace mirl
