#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/playback_engine.h"
#include "engine/thumbnail.h"
#include "foundation/lock.h"
#include "foundation/logger.h"
#include "foundation/video_time.h"
#include "player/playback_track.h"
#include "player/player_state.h"
#include "subtitles/matched_file_info.h"
#include "subtitles/matched_subs.h"

namespace mirl {

// The playback state of one player between events. Main thread, except the
// Atomic members, which the folder matcher and the thumbnail generator write
// from their own threads.
class PlaybackInfo {
  public:
    enum class LoopStatus { cleared, aSet, bSet };
    enum class MediaIsAudioStatus { unknown, isAudio, notAudio };

    // What the state model needs of the player that owns it.
    class Owner {
      public:
        virtual ~Owner() = default;
        virtual void log(const std::string& message, Logger::Level level) const = 0;
        // This player is the last active one.
        virtual bool isLastActive() const = 0;
        // Refreshes the system's Now Playing entry (title not included).
        virtual void refreshNowPlaying() = 0;
        // currentURL() changed from `previous`.
        virtual void currentURLChanged(const std::optional<MediaURL>& /*previous*/) {}
    };

    struct DurationAndProgress {
        std::optional<double> duration;
        std::optional<double> progress;
        bool operator==(const DurationAndProgress&) const = default;
    };
    struct Metadata {
        std::optional<std::string> title;
        std::optional<std::string> album;
        std::optional<std::string> artist;
        bool operator==(const Metadata&) const = default;
    };

    explicit PlaybackInfo(Owner& owner) : owner_(owner) {}
    PlaybackInfo(const PlaybackInfo&) = delete;
    PlaybackInfo& operator=(const PlaybackInfo&) = delete;

    PlayerState state() const { return state_; }
    // A forbidden change is logged and the old state kept.
    void setState(PlayerState newState);

    const std::optional<MediaURL>& currentURL() const { return currentURL_; }
    void setCurrentURL(std::optional<MediaURL> url);
    const std::optional<std::string>& resumeStateMd5() const { return resumeStateMd5_; }

    void constrainVideoPosition();
    MediaIsAudioStatus isAudio() const;

    std::vector<PlaybackTrack> trackList(PlaybackTrack::TrackType type) const;
    std::optional<std::int64_t> trackId(PlaybackTrack::TrackType type) const;
    std::optional<PlaybackTrack> currentTrack(PlaybackTrack::TrackType type) const;

    std::optional<std::vector<std::string>> getMatchedSubs(const std::string& videoPath);
    std::optional<DurationAndProgress> getCachedVideoDurationAndProgress(const std::string& path);
    void setCachedVideoDuration(const std::string& path, std::optional<double> duration);
    void setCachedVideoDurationAndProgress(const std::string& path, DurationAndProgress pair);
    std::optional<Metadata> getCachedMetadata(const std::string& path);
    void setCachedMetadata(const std::string& path, Metadata metadata);
    // The last thumbnail strictly before the second, else the first.
    std::optional<Thumbnail> getThumbnail(double second);

    // Plain members of the main thread.
    bool isSeeking = false;
    bool isNetworkResource = false;
    std::optional<std::int64_t> videoWidth, videoHeight;
    std::optional<std::int64_t> displayWidth, displayHeight;
    std::optional<VideoTime> videoPosition;
    std::optional<VideoTime> videoDuration;
    std::optional<VideoTime> videoRemaining;
    double cachedWindowScale = 1.0;
    bool justStartedFile = false;
    bool justOpenedFile = false;
    bool shouldAutoLoadFiles = false;
    bool isMatchingSubtitles = false;
    bool disableOSDForFileLoading = false;
    std::string unsureAspect = "Default";
    bool hdrAvailable = false;
    bool hdrEnabled = true;
    double volume = 50.0;
    bool isMuted = false;
    double playSpeed = 1.0;
    double audioDelay = 0;
    double subDelay = 0;
    bool pausedForCache = false;
    std::int64_t cacheUsed = 0, cacheSpeed = 0, cacheTime = 0, bufferingState = 0;
    std::vector<PlaybackTrack> audioTracks, videoTracks;
    LoopStatus abLoopStatus = LoopStatus::cleared;
    bool isSubVisible = true;
    bool isSecondSubVisible = true;
    std::optional<std::string> subEncoding;
    std::vector<MatchedFileInfo> currentSubsInfo, currentVideosInfo;

    // Any thread, each under its own lock.
    Atomic<std::vector<PlaybackTrack>> subTracks;
    Atomic<std::optional<std::int64_t>> aid, sid, vid, secondSid;
    // Video path -> the subtitle files the folder matcher found for it.
    MatchedSubs matchedSubs;
    Atomic<bool> thumbnailsReady{false};
    Atomic<double> thumbnailsProgress{0};
    Atomic<std::vector<Thumbnail>> thumbnails;

  private:
    static bool isBlocked(PlayerState from, PlayerState to);

    Owner& owner_;
    PlayerState state_ = PlayerState::idle;
    std::optional<MediaURL> currentURL_;
    std::optional<std::string> resumeStateMd5_;
    Atomic<std::map<std::string, DurationAndProgress>> cachedVideoDurationAndProgress_;
    Atomic<std::map<std::string, Metadata>> cachedMetadata_;
};

}  // namespace mirl
