#include "app/now_playing_info_manager.h"

#include "app/remote_command_controller.h"
#include "app/shortest_decimal.h"

namespace mirl {

namespace {

using PlaybackState = NowPlayingCenter::PlaybackState;

bool isActiveState(PlayerState state) {
    switch (state) {
        case PlayerState::loading:
        case PlayerState::starting:
        case PlayerState::loaded:
        case PlayerState::playing:
        case PlayerState::paused:
            return true;
        default:
            return false;
    }
}

}  // namespace

NowPlayingInfoManager& NowPlayingInfoManager::shared() {
    static NowPlayingInfoManager manager;
    return manager;
}

void NowPlayingInfoManager::log(const std::string& message, Logger::Level level) {
    RemoteCommandController::log(message, level);
}

void NowPlayingInfoManager::log(const std::string& message, const std::string& url,
                                Logger::Level level) {
    RemoteCommandController::log(message + " for: " + Logger::privacySafeURL(url), level);
}

void NowPlayingInfoManager::withdraw() {
    RemoteCommandController::shared().disable();
    center_->setNowPlayingInfo(std::nullopt);
    center_->setPlaybackState(PlaybackState::stopped);
    isActive_ = false;
    url_.reset();
    log("Ended Now Playing session", Logger::Level::debug);
}

void NowPlayingInfoManager::updateInfo(bool withTitle) {
    if (!RemoteCommandController::useMediaKeys() || !target_ || !center_) return;
    NowPlayingTarget::Snapshot player = target_().snapshot();
    if (!isActiveState(player.state)) {
        if (isActive_) withdraw();
        return;
    }
    if (!player.currentURL) {
        log("Ignoring update request because currentURL is nil", Logger::Level::error);
        return;
    }
    const std::string& currentURL = *player.currentURL;
    if (url_ != currentURL) {
        if (!withTitle) {
            log("Attempt to change URL to " + Logger::privacySafeURL(currentURL) +
                    " with title set to false",
                Logger::Level::error);
            return;
        }
        if (url_) {
            log("Switching Now Playing session from " + Logger::privacySafeURL(*url_) + " to " +
                    Logger::privacySafeURL(currentURL),
                Logger::Level::debug);
        } else {
            log("Starting Now Playing session", currentURL, Logger::Level::debug);
        }
        url_ = currentURL;
    }

    NowPlayingCenter::Info info = center_->nowPlayingInfo().value_or(NowPlayingCenter::Info{});
    if (withTitle) {
        if (player.mediaKind == NowPlayingTarget::MediaKind::audio) {
            info.mediaType = NowPlayingCenter::MediaType::audio;
            info.title = player.musicTitle;
            info.albumTitle = player.musicAlbum;
            info.artist = player.musicArtist;
        } else {
            info.mediaType = NowPlayingCenter::MediaType::video;
            info.title = player.mediaTitle;
            info.albumTitle.reset();
            info.artist.reset();
        }
    }
    info.assetURL = *url_;
    info.isNetworkResource = player.isNetworkResource;
    const bool paused = player.state == PlayerState::paused;
    info.playbackDuration = player.duration.value_or(0);
    info.elapsedPlaybackTime = player.position.value_or(0);
    info.playbackRate = paused ? 0 : player.playSpeed;
    info.defaultPlaybackRate = 1;
    info.loopsFile = player.loopsFile;
    center_->setNowPlayingInfo(info);
    // A title change while paused passes through playing, so the system
    // sees a change of state together with the new title.
    if (withTitle && paused) center_->setPlaybackState(PlaybackState::playing);
    center_->setPlaybackState(paused ? PlaybackState::paused : PlaybackState::playing);

    const std::string text =
        "set elapsed playback time: " + shortestDecimal(info.elapsedPlaybackTime) +
        " rate: " + shortestDecimal(info.playbackRate) +
        " state: " + NowPlayingCenter::description(center_->playbackState()) + ",";
    if (isActive_) {
        log("Updated Now Playing information, " + text, currentURL, Logger::Level::verbose);
    } else {
        isActive_ = true;
        log("Started Now Playing session, " + text, currentURL, Logger::Level::debug);
    }
    RemoteCommandController::shared().enable();
}

void NowPlayingInfoManager::resetForTesting() {
    target_ = nullptr;
    center_ = &NowPlayingCenter::defaultCenter();
    isActive_ = false;
    url_.reset();
}

}  // namespace mirl
