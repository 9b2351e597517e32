/*
 * Holds what one player knows about its media and tells the owner about changes. State changes
 * pass a guard before they are stored, and then update sleep prevention and the Now Playing entry.
 * Setting the URL also derives the resume name, so the two change together. Track lookups combine
 * a selected id with the list for its type, while the caches and thumbnails are read under a lock
 * and handed out as copies.
 */
#include "player/playback_info.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/media_url.h"
#include "foundation/sleep_preventer.h"
#include "foundation/utility_resume_positions.h"

namespace mirl {

// Shutting down and stopping are one-way: stopping leads only to idle, shuttingDown only to
// shutDown, and shutDown to nothing. Loading may not fall straight back to idle, but loading to
// stopping to idle is allowed. Equal states are not treated as a special case here, so the caller
// has to sort them out first.
bool PlaybackInfo::isBlocked(PlayerState from, PlayerState to) {
    switch (from) {
        case PlayerState::loading:
            return to == PlayerState::idle;
        case PlayerState::stopping:
            return to != PlayerState::idle;
        case PlayerState::shuttingDown:
            return to != PlayerState::shutDown;
        case PlayerState::shutDown:
            return true;
        default:
            return false;
    }
}

void PlaybackInfo::setState(PlayerState newState) {
    const PlayerState old = state_;
    if (old == newState) return;
    if (isBlocked(old, newState)) {
        owner_.log("Blocked attempt to change state from " + std::string(name(old)) + " to " +
                       std::string(name(newState)),
                   Logger::Level::error);
        return;
    }
    // Stored before anything is notified, so a callback that reads state() sees the new value.
    state_ = newState;
    owner_.log(
        "State changed from " + std::string(name(old)) + " to " + std::string(name(newState)),
        Logger::Level::debug);
    if (newState == PlayerState::playing || newState == PlayerState::paused) {
        SleepPreventer::updateSleepPrevention();
        // A playing or paused player refreshes the entry only if it was the last active one, while
        // going idle below refreshes it for any player.
        if (owner_.isLastActive()) owner_.refreshNowPlaying();
    } else if (newState == PlayerState::idle) {
        SleepPreventer::updateSleepPrevention();
        owner_.refreshNowPlaying();
    }
}

void PlaybackInfo::setCurrentURL(std::optional<MediaURL> url) {
    // Must be worked out before the exchange, which moves the argument away and replaces the old
    // URL.
    const bool lost = currentURL_ && !url;
    std::optional<MediaURL> previous = std::exchange(currentURL_, std::move(url));
    resumeStateMd5_.reset();
    if (currentURL_) {
        resumeStateMd5_ = Utility::mirlResumeMd5(currentURL_->path());
    }
    // A failed open takes the file away while the player is still loading,
    // with no change of state: the media controls must hear of it.
    if (lost && owner_.isLastActive()) owner_.refreshNowPlaying();
    // Comes last, so the owner finds the new URL and its resume name in place. Setting an equal
    // URL again notifies nobody.
    if (previous != currentURL_) owner_.currentURLChanged(previous);
}

void PlaybackInfo::constrainVideoPosition() {
    if (!videoDuration || !videoPosition) return;
    const double position = videoPosition->second;
    // Without this check a NaN would become the end of the file: max(NaN, 0.0) gives NaN, and
    // min(duration, NaN) then gives the duration.
    if (std::isnan(position)) return;
    videoPosition->second = std::min(videoDuration->second, std::max(position, 0.0));
}

PlaybackInfo::MediaIsAudioStatus PlaybackInfo::isAudio() const {
    if (isNetworkResource) return MediaIsAudioStatus::notAudio;
    if (videoTracks.empty() && audioTracks.empty()) return MediaIsAudioStatus::unknown;
    // With no video tracks all_of is true, so a file with audio tracks alone counts as audio. One
    // video track that is not album art is enough to make it notAudio.
    const bool onlyAlbumArt = std::all_of(videoTracks.begin(), videoTracks.end(),
                                          [](const auto& track) { return track.isAlbumart(); });
    return onlyAlbumArt ? MediaIsAudioStatus::isAudio : MediaIsAudioStatus::notAudio;
}

std::vector<PlaybackTrack> PlaybackInfo::trackList(PlaybackTrack::TrackType type) const {
    switch (type) {
        case PlaybackTrack::TrackType::audio:
            return audioTracks;
        case PlaybackTrack::TrackType::video:
            return videoTracks;
        case PlaybackTrack::TrackType::sub:
        // Both subtitle selections share one list; only their ids, sid and secondSid, differ.
        case PlaybackTrack::TrackType::secondSub:
            return subTracks.get();
    }
    return {};
}

std::optional<std::int64_t> PlaybackInfo::trackId(PlaybackTrack::TrackType type) const {
    switch (type) {
        case PlaybackTrack::TrackType::audio:
            return aid.get();
        case PlaybackTrack::TrackType::video:
            return vid.get();
        case PlaybackTrack::TrackType::sub:
            return sid.get();
        case PlaybackTrack::TrackType::secondSub:
            return secondSid.get();
    }
    return std::nullopt;
}

// Gives nothing both when no track is selected and when the selected id is not in the list, for
// example aid 7 with no audio tracks.
std::optional<PlaybackTrack> PlaybackInfo::currentTrack(PlaybackTrack::TrackType type) const {
    const auto id = trackId(type);
    if (!id) return std::nullopt;
    for (const auto& track : trackList(type)) {
        if (track.id() == *id) return track;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> PlaybackInfo::getMatchedSubs(const std::string& videoPath) {
    return matchedSubs.get(videoPath);
}

std::optional<PlaybackInfo::DurationAndProgress> PlaybackInfo::getCachedVideoDurationAndProgress(
    const std::string& path) {
    return cachedVideoDurationAndProgress_.withLock(
        [&](auto& table) -> std::optional<DurationAndProgress> {
            const auto found = table.find(path);
            if (found == table.end()) return std::nullopt;
            return found->second;
        });
}

// Changes only an entry that exists, keeping its progress: {5, 2} set to 10 becomes {10, 2}. For
// an unknown path nothing is stored.
void PlaybackInfo::setCachedVideoDuration(const std::string& path, std::optional<double> duration) {
    cachedVideoDurationAndProgress_.withLock([&](auto& table) {
        if (const auto found = table.find(path); found != table.end()) {
            found->second.duration = duration;
        }
    });
}

void PlaybackInfo::setCachedVideoDurationAndProgress(const std::string& path,
                                                     DurationAndProgress pair) {
    cachedVideoDurationAndProgress_.withLock([&](auto& table) { table[path] = pair; });
}

std::optional<PlaybackInfo::Metadata> PlaybackInfo::getCachedMetadata(const std::string& path) {
    return cachedMetadata_.withLock([&](auto& table) -> std::optional<Metadata> {
        const auto found = table.find(path);
        if (found == table.end()) return std::nullopt;
        return found->second;
    });
}

void PlaybackInfo::setCachedMetadata(const std::string& path, Metadata metadata) {
    cachedMetadata_.withLock([&](auto& table) { table[path] = std::move(metadata); });
}

// Relies on the list being in ascending time order. With thumbnails at 0, 10 and 20, second 15
// stops at 20 and gives 10; second 10 stops at 10 and gives 0; second 25 finds no stop and gives
// 20.
std::optional<Thumbnail> PlaybackInfo::getThumbnail(double second) {
    return thumbnails.withLock([&](auto& list) -> std::optional<Thumbnail> {
        if (list.empty()) return std::nullopt;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].realTime >= second) return list[i == 0 ? 0 : i - 1];
        }
        return list.back();
    });
}

}  // namespace mirl
