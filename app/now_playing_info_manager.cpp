/*
 * Mirrors the player's snapshot into the NowPlayingCenter entry and finds a picture for it.
 * updateInfo is the hub: it starts, switches, refreshes or ends the session, then starts an
 * artwork search if one is needed. A search tries the front cover, then the desktop thumbnail,
 * then the seek bar thumbnail, and a found picture is rendered before it is installed. Answers
 * come back through callbacks that carry the value artworkTicket_ had at the start; discardArtwork
 * raises it, which makes earlier answers stale. One search runs at a time, and requests made
 * meanwhile collapse into one pending update.
 */
#include "app/now_playing_info_manager.h"

#include "app/desktop_thumbnail_cache.h"
#include "app/now_playing_artwork_renderer.h"
#include "app/remote_command_controller.h"
#include "app/shortest_decimal.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/background_tasks.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using PlaybackState = NowPlayingCenter::PlaybackState;

// Paused counts as active, so pausing keeps the session. A state not listed here ends it at the
// next updateInfo.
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

// A failed open leaves the player loading without a file: nothing plays.
bool lostItsFile(const NowPlayingTarget::Snapshot& player) {
    return !player.currentURL &&
           (player.state == PlayerState::loading || player.state == PlayerState::starting);
}

// Read afresh at each call, so a changed preference takes effect at the next update, unlike the
// observer, which is decided once in the constructor.
bool showsArtwork() { return Preference::boolValue(Preference::Key::enableNowPlayingArtwork); }

}  // namespace

NowPlayingInfoManager& NowPlayingInfoManager::shared() {
    static NowPlayingInfoManager manager;
    return manager;
}

NowPlayingInfoManager::NowPlayingInfoManager() {
    // With artwork off at launch nobody listens for track changes this run.
    if (showsArtwork()) {
        trackListObserver_ = NotificationObserverToken::observe(
            NotificationCenter::defaultCenter(), notification_names::mirlTracklistChanged(),
            [this](const Notification&) { trackListDidChange(); });
    }
}

// An empty provider flags the running work as cancelled but leaves the entry and the ticket alone.
// Callbacks may still arrive afterwards, which is why they test target_ before asking the player
// anything.
void NowPlayingInfoManager::setTargetProvider(TargetProvider provider) {
    target_ = std::move(provider);
    if (!target_) cancelArtworkWork();
}

std::string NowPlayingInfoManager::description(ArtworkKind kind) {
    switch (kind) {
        case ArtworkKind::none:
            return "none";
        case ArtworkKind::oscThumbnail:
            return "OSC thumbnail";
        case ArtworkKind::qlThumbnail:
            return "desktop thumbnail";
        case ArtworkKind::frontCover:
            return "front cover artwork";
    }
    return "none";
}

// Builds the searches that run as background tasks. The URL is copied into each task because the
// reference may be gone when the task runs, and the cancel flag is shared so that it outlives the
// manager's own pointer to it.
NowPlayingInfoManager::ArtworkSearches NowPlayingInfoManager::ArtworkSearches::background() {
    using platform::dispatch::BackgroundTasks;
    using platform::dispatch::Outcome;
    ArtworkSearches searches;
    searches.frontCover = [](const std::string& url, std::vector<NowPlayingArtworkTrack> tracks,
                             std::shared_ptr<std::atomic<bool>> cancelled,
                             std::function<void(NowPlayingArtworkLoadResult)> done) {
        BackgroundTasks::run(
            [url, tracks = std::move(tracks), cancelled] {
                return NowPlayingArtworkLoader::loadFrontCover(url, tracks, *cancelled);
            },
            [done = std::move(done)](Outcome<NowPlayingArtworkLoadResult> outcome) {
                // A failed task answers with an empty result instead of staying silent: the
                // callback must run, or artworkUpdateInProgress_ would stay set and block later
                // searches.
                done(outcome.succeeded() ? std::move(outcome.value())
                                         : NowPlayingArtworkLoadResult{});
            });
    };
    searches.desktopThumbnail = [](const std::string& url,
                                   std::function<void(std::optional<QImage>)> done) {
        BackgroundTasks::run(
            [url] { return DesktopThumbnailCache::thumbnail(url); },
            [done = std::move(done)](Outcome<std::optional<QImage>> outcome) {
                done(outcome.succeeded() ? std::move(outcome.value()) : std::nullopt);
            });
    };
    searches.render = [](QImage image, std::shared_ptr<std::atomic<bool>> cancelled,
                         std::function<void(std::shared_ptr<const NowPlayingArtwork>)> done) {
        BackgroundTasks::run(
            [image = std::move(image), cancelled] {
                return NowPlayingArtworkRenderer::makeItem(image, *cancelled);
            },
            [done = std::move(done)](Outcome<std::shared_ptr<const NowPlayingArtwork>> outcome) {
                // Unlike the two searches, a render that failed or was cancelled gives no answer.
                // Nothing waits for it, because the update is completed without regard to the
                // render.
                if (outcome.succeeded() && outcome.value()) done(std::move(outcome.value()));
            });
    };
    return searches;
}

void NowPlayingInfoManager::log(const std::string& message, Logger::Level level) {
    RemoteCommandController::log(message, level);
}

void NowPlayingInfoManager::log(const std::string& message, const std::string& url,
                                Logger::Level level) {
    RemoteCommandController::log(message + " for: " + Logger::privacySafeURL(url), level);
}

// The order matters: discardArtwork needs url_ and writes the entry back without its picture, so
// it comes before the entry is cleared and url_ is reset. With artwork enabled it also makes
// running searches stale, so a late answer cannot reach the next session.
void NowPlayingInfoManager::withdraw() {
    RemoteCommandController::shared().disable();
    if (url_) discardArtwork(*url_);
    center_->setNowPlayingInfo(std::nullopt);
    center_->setPlaybackState(PlaybackState::stopped);
    isActive_ = false;
    url_.reset();
    titledKind_.reset();
    log("Ended Now Playing session", Logger::Level::debug);
}

void NowPlayingInfoManager::updateInfo(bool withTitle) {
    if (!RemoteCommandController::useMediaKeys() || !target_ || !center_) return;
    // One snapshot serves the whole update, so the state, URL and times written below belong
    // together.
    NowPlayingTarget::Snapshot player = target_().snapshot();
    if (!isActiveState(player.state) || lostItsFile(player)) {
        if (isActive_) withdraw();
        return;
    }
    if (!player.currentURL) {
        log("Ignoring update request because currentURL is nil", Logger::Level::error);
        return;
    }
    const std::string& currentURL = *player.currentURL;
    // An empty url_ also compares as different, so the first file of a session takes this branch
    // too. A new file is accepted only together with its title; otherwise the entry would pair the
    // new URL with the old file's title.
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
            // Must run while url_ still names the old file, and before the entry is read below, or
            // the old picture would be carried over to the new file.
            discardArtwork(*url_);
        } else {
            log("Starting Now Playing session", currentURL, Logger::Level::debug);
        }
        url_ = currentURL;
    }

    // Starts from the entry as it stands, so an update without a title keeps the title fields and
    // the artwork.
    NowPlayingCenter::Info info = center_->nowPlayingInfo().value_or(NowPlayingCenter::Info{});
    // The fields were written before the player knew whether the file is
    // music; whichever update first sees that decided, writes them anew.
    const bool kindChanged = titledKind_ != player.mediaKind;
    if (withTitle || kindChanged) {
        titledKind_ = player.mediaKind;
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
    // An unknown duration or position is written as 0. At speed 1.5, a paused player gives
    // playbackRate 0 and speed 1.5.
    info.playbackDuration = player.duration.value_or(0);
    info.elapsedPlaybackTime = player.position.value_or(0);
    info.playbackRate = paused ? 0 : player.playSpeed;
    info.defaultPlaybackRate = 1;
    info.speed = player.playSpeed;
    info.loopsFile = player.loopsFile;
    // Streams never show artwork.
    if (player.isNetworkResource) {
        info.artwork.reset();
        const auto& shown = center_->nowPlayingInfo();
        // Clears the whole entry first, so the listener sees the entry vanish and then return
        // without a picture, rather than just losing a field.
        if (shown && shown->artwork) center_->setNowPlayingInfo(std::nullopt);
    }
    center_->setNowPlayingInfo(info);
    // A title change while paused passes through playing, so the system
    // sees a change of state together with the new title.
    if (withTitle && paused) center_->setPlaybackState(PlaybackState::playing);
    center_->setPlaybackState(paused ? PlaybackState::paused : PlaybackState::playing);

    if (!showsArtwork()) {
        log("Showing cover artwork is disabled", Logger::Level::verbose);
    } else if (stillNeedsFrontCover()) {
        updateArtwork(player, currentURL);
    }

    const std::string text =
        "set elapsed playback time: " + shortestDecimal(info.elapsedPlaybackTime) +
        " rate: " + shortestDecimal(info.playbackRate) +
        " state: " + NowPlayingCenter::description(center_->playbackState()) + ",";
    // isActive_ turns true at the end of the first complete update. Until then a player that stops
    // does not trigger withdraw, and track list changes are ignored.
    if (isActive_) {
        log("Updated Now Playing information, " + text, currentURL, Logger::Level::verbose);
    } else {
        isActive_ = true;
        log("Started Now Playing session, " + text, currentURL, Logger::Level::debug);
    }
    RemoteCommandController::shared().enable();
}

// Raising the ticket, rather than setting it back to zero, keeps it different from the values held
// by older callbacks. The track list observer stays as the constructor left it. If the given
// searches have no render function, foundArtwork renders on the spot.
void NowPlayingInfoManager::resetForTesting(ArtworkSearches searches) {
    target_ = nullptr;
    center_ = &NowPlayingCenter::defaultCenter();
    isActive_ = false;
    url_.reset();
    titledKind_.reset();
    searches_ = std::move(searches);
    // Answers of earlier tests still in flight are stale.
    ++artworkTicket_;
    artworkKind_ = ArtworkKind::none;
    artworkLastTrackCount_ = 0;
    artworkQLGenerationRetries_ = 0;
    artworkUpdateInProgress_ = artworkUpdatePending_ = false;
    artworkLoadTask_.reset();
    artworkRenderTask_.reset();
}

// Takes a new snapshot, since the player may have stopped or moved to another file while a search
// ran. A player without a URL does not match.
bool NowPlayingInfoManager::hasActivePlayer(const std::string& url) {
    if (!target_) return false;
    const NowPlayingTarget::Snapshot player = target_().snapshot();
    return isActiveState(player.state) && player.currentURL == url;
}

// Only sets the flags. The tasks end in their own time, and artworkUpdateInProgress_ stays set
// until the running search has answered.
void NowPlayingInfoManager::cancelArtworkWork() {
    if (artworkLoadTask_) artworkLoadTask_->store(true);
    if (artworkRenderTask_) artworkRenderTask_->store(true);
}

// Forgets the picture and makes running searches stale, but leaves artworkUpdateInProgress_ alone.
// Say file A is loading with ticket 4 and the player switches to B: the ticket becomes 5, and B's
// request is only marked pending. When A's answer arrives, 4 differs from 5, so it is dropped, and
// artworkUpdateComplete then starts the search for B with ticket 5.
void NowPlayingInfoManager::discardArtwork(const std::string& url) {
    if (!showsArtwork()) return;
    ++artworkTicket_;
    cancelArtworkWork();
    artworkKind_ = ArtworkKind::none;
    artworkQLGenerationRetries_ = 0;
    artworkUpdatePending_ = false;
    artworkLastTrackCount_ = 0;
    std::optional<NowPlayingCenter::Info> info = center_->nowPlayingInfo();
    if (info) info->artwork.reset();
    center_->setNowPlayingInfo(std::move(info));
    if (artworkUpdateInProgress_) {
        log("Will discard the results of the current in progress artwork update", url,
            Logger::Level::verbose);
    }
}

void NowPlayingInfoManager::trackListDidChange() {
    if (!isActive_ || !stillNeedsFrontCover() || !target_) return;
    const NowPlayingTarget::Snapshot player = target_().snapshot();
    // If the player is already at another file, this is left to the update that brings the new
    // title, since updateInfo(false) would refuse the new URL.
    if (!player.currentURL || player.currentURL != url_) return;
    const std::size_t count = player.videoTracks.size();
    // Only a changed number of video tracks is worth a new search. The count starts at 0 for each
    // file, so going from 0 to 1 searches, while a further notification with 1 track does nothing.
    if (count == artworkLastTrackCount_) return;
    artworkLastTrackCount_ = count;
    log("Processing change in number of video tracks (" + std::to_string(count) + ")", *url_,
        Logger::Level::debug);
    updateInfo(false);
}

void NowPlayingInfoManager::updateArtwork(const NowPlayingTarget::Snapshot& player,
                                          const std::string& url) {
    if (player.isNetworkResource) {
        discardArtwork(url);
        return;
    }
    // Several requests during one search leave a single pending mark, and the follow-up takes a
    // fresh snapshot, so nothing from the skipped requests needs keeping.
    if (artworkUpdateInProgress_) {
        if (!artworkUpdatePending_) log("Artwork update pending", Logger::Level::verbose);
        artworkUpdatePending_ = true;
        return;
    }
    artworkUpdateInProgress_ = true;
    const int ticket = artworkTicket_;
    // Each search gets its own flag. Reusing one would let the cancellation of an old search stop
    // the new one.
    artworkLoadTask_ = std::make_shared<std::atomic<bool>>(false);
    searches_.frontCover(url, player.videoTracks, artworkLoadTask_,
                         [this, url, ticket](NowPlayingArtworkLoadResult result) {
                             frontCoverLoadCompleted(url, ticket, std::move(result));
                         });
}

// Chooses the next source after the front cover search. Each path must end in
// artworkUpdateComplete, or no further search can start; the desktop thumbnail path leaves that
// call to its own callback.
void NowPlayingInfoManager::frontCoverLoadCompleted(const std::string& url, int ticket,
                                                    NowPlayingArtworkLoadResult result) {
    artworkLoadTask_.reset();
    // Checked before the result is used, so neither the picture nor the messages of a stale search
    // touch the current file.
    if (ticket != artworkTicket_) {
        log("Discarded stale front cover artwork load", url, Logger::Level::verbose);
        artworkUpdateComplete();
        return;
    }
    for (const auto& message : result.messages) logArtworkLoadMessage(message);
    if (result.image) {
        foundArtwork(url, *result.image, ArtworkKind::frontCover);
        artworkUpdateComplete();
        return;
    }
    if (!need(artworkKind_, ArtworkKind::qlThumbnail)) {
        log("Already using a desktop thumbnail for artwork", url, Logger::Level::verbose);
        artworkUpdateComplete();
        return;
    }
    if (artworkQLGenerationRetries_ == artworkQLGenerationMaxRetries) {
        log("Maximum number of desktop thumbnail attempts reached", Logger::Level::verbose);
    }
    // Counts past the maximum on purpose of the test above: with a maximum of 2, the first two
    // rounds ask the cache, the third logs the message and counts to 3, and later rounds skip
    // both. From the third round on, the seek bar thumbnail is used directly.
    ++artworkQLGenerationRetries_;
    if (artworkQLGenerationRetries_ <= artworkQLGenerationMaxRetries) {
        generateQLThumbnail(url, ticket);
        return;
    }
    if (hasActivePlayer(url)) useOSCThumbnail(url);
    artworkUpdateComplete();
}

// This search takes no cancel flag, so it runs to its end even after discardArtwork. The ticket
// alone decides whether its answer counts.
void NowPlayingInfoManager::generateQLThumbnail(const std::string& url, int ticket) {
    log("Requesting a thumbnail from the desktop thumbnail cache", url, Logger::Level::verbose);
    searches_.desktopThumbnail(url, [this, url, ticket](std::optional<QImage> image) {
        qlThumbnailGenerationCompleted(url, ticket, std::move(image));
    });
}

void NowPlayingInfoManager::qlThumbnailGenerationCompleted(const std::string& url, int ticket,
                                                           std::optional<QImage> image) {
    if (ticket != artworkTicket_) {
        log("Discarded stale desktop thumbnail results", url, Logger::Level::verbose);
        artworkUpdateComplete();
        return;
    }
    if (image) {
        foundArtwork(url, *image, ArtworkKind::qlThumbnail);
    } else {
        log("The desktop thumbnail cache has no thumbnail", url, Logger::Level::verbose);
        // The fallback asks the player itself, so the player must still be active with this same
        // file.
        if (hasActivePlayer(url)) useOSCThumbnail(url);
    }
    artworkUpdateComplete();
}

// Calls target_ without testing it: callers go through hasActivePlayer first, which is false when
// there is no provider. The picture comes back directly, without a callback.
void NowPlayingInfoManager::useOSCThumbnail(const std::string& url) {
    if (std::optional<QImage> image = target_().seekBarThumbnail(oscThumbnailPosition)) {
        foundArtwork(url, *image, ArtworkKind::oscThumbnail);
        return;
    }
    log("OSC thumbnail not available", url, Logger::Level::verbose);
}

void NowPlayingInfoManager::foundArtwork(const std::string& url, const QImage& image,
                                         ArtworkKind kind) {
    if (!center_->nowPlayingInfo()) {
        log("No active Now Playing session, discarded " + description(kind), url,
            Logger::Level::error);
        return;
    }
    log("Found " + description(kind), url, Logger::Level::debug);
    // Recorded before rendering, so searches that finish while the render runs already compare
    // against this picture.
    artworkKind_ = kind;
    if (!searches_.render) return installArtwork(NowPlayingArtworkRenderer::makeItem(image));
    // Only the latest picture is shown: an older render still running is
    // stopped.
    if (artworkRenderTask_) artworkRenderTask_->store(true);
    artworkRenderTask_ = std::make_shared<std::atomic<bool>>(false);
    searches_.render(image, artworkRenderTask_,
                     [this, ticket = artworkTicket_, render = ++artworkRenderTicket_](
                         std::shared_ptr<const NowPlayingArtwork> artwork) {
                         // Another file, or a better picture, has come meanwhile.
                         if (ticket != artworkTicket_ || render != artworkRenderTicket_) return;
                         // Reached only by the latest render, so the pointer cleared here is its
                         // own flag and not that of a newer one.
                         artworkRenderTask_.reset();
                         installArtwork(std::move(artwork));
                     });
}

// Reads the entry again instead of keeping one from before the render, so times and titles written
// meanwhile survive. Without an entry the picture is dropped.
void NowPlayingInfoManager::installArtwork(std::shared_ptr<const NowPlayingArtwork> artwork) {
    std::optional<NowPlayingCenter::Info> info = center_->nowPlayingInfo();
    if (!info) return;
    info->artwork = std::move(artwork);
    center_->setNowPlayingInfo(std::move(info));
}

void NowPlayingInfoManager::artworkUpdateComplete() {
    // Both marks are cleared before updateInfo runs. If the first were still set, updateArtwork
    // would only mark the request pending again and no search would start.
    artworkUpdateInProgress_ = false;
    if (!artworkUpdatePending_) return;
    artworkUpdatePending_ = false;
    if (stillNeedsFrontCover() && target_ && isActiveState(target_().snapshot().state)) {
        log("Processing pending artwork update", Logger::Level::verbose);
        updateInfo(false);
    }
}

void NowPlayingInfoManager::logArtworkLoadMessage(
    const NowPlayingArtworkLoadResult::Message& message) {
    using Level = NowPlayingArtworkLoadResult::Message::Level;
    const Logger::Level level = message.level == Level::error     ? Logger::Level::error
                                : message.level == Level::warning ? Logger::Level::warning
                                                                  : Logger::Level::verbose;
    // A message with a URL goes through the overload that shortens it with Logger::privacySafeURL,
    // so the URL is kept apart from the text until then.
    if (message.url) {
        log(message.text, *message.url, level);
    } else {
        log(message.text, level);
    }
}

}  // namespace mirl
