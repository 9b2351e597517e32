#include "app/mpris_player_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/url_user_info.h"

namespace mirl {

namespace {

using PlaybackState = NowPlayingCenter::PlaybackState;

// A jump of more than this between the expected and the published position
// is a seek rather than playback or timer jitter.
constexpr double seekThresholdSeconds = 1.0;

std::int64_t microseconds(double seconds) { return std::llround(seconds * 1e6); }

std::string statusText(PlaybackState state, bool hasEntry) {
    if (!hasEntry) return "Stopped";
    switch (state) {
        case PlaybackState::playing:
            return "Playing";
        case PlaybackState::paused:
        case PlaybackState::interrupted:
            return "Paused";
        default:
            return "Stopped";
    }
}

}  // namespace

std::vector<std::string> MprisPlayerModel::update(const NowPlayingCenter& center, bool privacyMode,
                                                  Clock::time_point now,
                                                  std::optional<std::string> artUrl) {
    const std::optional<NowPlayingCenter::Info>& info = center.nowPlayingInfo();
    Properties next;
    next.playbackStatus = statusText(center.playbackState(), info.has_value());
    if (info) {
        if (assetURL_ != info->assetURL) {
            assetURL_ = info->assetURL;
            ++trackNumber_;
        }
        next.loopStatus = info->loopsFile ? "Track" : "None";
        next.rate = info->speed;
        next.canSeek = info->playbackDuration > 0;
        next.metadata.trackId =
            "/org/mpris/MediaPlayer2/MirlPlay/track/" + std::to_string(trackNumber_);
        if (info->playbackDuration > 0) {
            next.metadata.lengthMicroseconds = microseconds(info->playbackDuration);
        }
        if (!privacyMode) {
            next.metadata.title = info->title;
            next.metadata.album = info->albumTitle;
            if (info->artist && !info->artist->empty()) next.metadata.artist = {*info->artist};
            next.metadata.url = withoutUserInfo(info->assetURL);
            next.metadata.artUrl = std::move(artUrl);
        }
        const double expected =
            position_ +
            std::chrono::duration<double>(now - positionTakenAt_).count() * playingRate_;
        const bool sameTrack = properties_.metadata.trackId == next.metadata.trackId;
        if (sameTrack && std::abs(info->elapsedPlaybackTime - expected) > seekThresholdSeconds) {
            seekedPosition_ = microseconds(info->elapsedPlaybackTime);
        }
        position_ = info->elapsedPlaybackTime;
        duration_ = info->playbackDuration;
        playingRate_ = next.playbackStatus == "Playing" ? info->playbackRate : 0;
        positionTakenAt_ = now;
    } else {
        assetURL_.reset();
        next.metadata.trackId = noTrack;
        position_ = duration_ = playingRate_ = 0;
        next.rate = properties_.rate;
    }

    std::vector<std::string> changed;
    if (next.playbackStatus != properties_.playbackStatus) changed.push_back("PlaybackStatus");
    if (next.loopStatus != properties_.loopStatus) changed.push_back("LoopStatus");
    if (next.rate != properties_.rate) changed.push_back("Rate");
    if (next.canSeek != properties_.canSeek) changed.push_back("CanSeek");
    if (next.metadata != properties_.metadata) changed.push_back("Metadata");
    properties_ = std::move(next);
    return changed;
}

std::int64_t MprisPlayerModel::positionMicroseconds(Clock::time_point now) const {
    double position =
        position_ + std::chrono::duration<double>(now - positionTakenAt_).count() * playingRate_;
    if (duration_ > 0) position = std::min(position, duration_);
    return microseconds(std::max(position, 0.0));
}

std::int64_t MprisPlayerModel::positionMicroseconds(double seconds) const {
    if (!std::isfinite(seconds)) return 0;
    if (duration_ > 0) seconds = std::min(seconds, duration_);
    return microseconds(std::max(seconds, 0.0));
}

std::optional<std::int64_t> MprisPlayerModel::takeSeekedPosition() {
    return std::exchange(seekedPosition_, std::nullopt);
}

std::optional<RemoteCommandAction> MprisPlayerModel::seekAction(std::int64_t offsetMicroseconds) {
    using Kind = RemoteCommandAction::Kind;
    if (offsetMicroseconds == 0) return std::nullopt;
    const double seconds = std::abs(static_cast<double>(offsetMicroseconds)) / 1e6;
    return RemoteCommandAction{offsetMicroseconds > 0 ? Kind::skipForward : Kind::skipBackward,
                               seconds};
}

std::optional<RemoteCommandAction> MprisPlayerModel::setPositionAction(
    const std::string& trackId, std::int64_t positionMicroseconds) const {
    if (trackId != properties_.metadata.trackId || trackId == noTrack) return std::nullopt;
    if (positionMicroseconds < 0) return std::nullopt;
    const std::optional<std::int64_t>& length = properties_.metadata.lengthMicroseconds;
    if (length && positionMicroseconds > *length) return std::nullopt;
    return RemoteCommandAction{RemoteCommandAction::Kind::changePlaybackPosition,
                               static_cast<double>(positionMicroseconds) / 1e6};
}

std::optional<RemoteCommandAction> MprisPlayerModel::loopStatusAction(
    const std::string& requested) const {
    // The player loops a file or nothing; a playlist loop is not offered.
    // The mode asked for is set as it is, never toggled: what was last
    // published may lag behind the player.
    if (requested != "None" && requested != "Track") return std::nullopt;
    return RemoteCommandAction{RemoteCommandAction::Kind::setFileLoop,
                               requested == "Track" ? 1.0 : 0.0};
}

RemoteCommandAction MprisPlayerModel::rateAction(double rate) {
    if (rate <= 0) return {RemoteCommandAction::Kind::pause};
    return {RemoteCommandAction::Kind::changePlaybackRate, rate};
}

}  // namespace mirl
