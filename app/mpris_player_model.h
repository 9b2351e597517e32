#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/now_playing_center.h"
#include "app/remote_command_controller.h"

namespace mirl {

// What the MPRIS player object shows of the media-controls entry, and
// which remote command each MPRIS request becomes. Free of D-Bus, so the
// rules are tested on their own. In privacy mode only the state, times and
// rate are shown, never a title, URL or artwork; user names and passwords
// never leave in a URL. Main thread only.
class MprisPlayerModel {
  public:
    using Clock = std::chrono::steady_clock;

    struct Metadata {
        std::string trackId;
        std::optional<std::int64_t> lengthMicroseconds;
        std::optional<std::string> title, album, url, artUrl;
        std::vector<std::string> artist;
        bool operator==(const Metadata&) const = default;
    };

    struct Properties {
        // "Playing", "Paused" or "Stopped".
        std::string playbackStatus = "Stopped";
        // "None" or "Track".
        std::string loopStatus = "None";
        double rate = 1.0;
        bool canSeek = false;
        Metadata metadata;
        bool operator==(const Properties&) const = default;
    };

    static constexpr const char* noTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

    // Takes the entry as it is now, with the file URL its artwork was
    // written to; answers the names of the properties that changed
    // ("PlaybackStatus", "LoopStatus", "Rate", "CanSeek", "Metadata").
    std::vector<std::string> update(const NowPlayingCenter& center, bool privacyMode,
                                    Clock::time_point now,
                                    std::optional<std::string> artUrl = std::nullopt);
    const Properties& properties() const { return properties_; }
    // The position the last update implies at that time, inside the file.
    std::int64_t positionMicroseconds(Clock::time_point now) const;
    // A position of the player, kept inside the file.
    std::int64_t positionMicroseconds(double seconds) const;
    // Set by an update whose position is not where playback alone would
    // have brought it: the new position, for the Seeked signal.
    std::optional<std::int64_t> takeSeekedPosition();

    // MPRIS Seek: a skip by the offset, forward or back; none for 0.
    static std::optional<RemoteCommandAction> seekAction(std::int64_t offsetMicroseconds);
    // MPRIS SetPosition: ignored unless it names the current track and a
    // position inside it.
    std::optional<RemoteCommandAction> setPositionAction(const std::string& trackId,
                                                         std::int64_t positionMicroseconds) const;
    // Writing LoopStatus: the repeat mode named, whatever was published.
    std::optional<RemoteCommandAction> loopStatusAction(const std::string& requested) const;
    // Writing Rate: only a positive rate is a speed; 0 means pause.
    static RemoteCommandAction rateAction(double rate);

  private:
    Properties properties_;
    std::optional<std::string> assetURL_;
    int trackNumber_ = 0;
    double position_ = 0, duration_ = 0, playingRate_ = 0;
    Clock::time_point positionTakenAt_{};
    std::optional<std::int64_t> seekedPosition_;
};

}  // namespace mirl
