/*
 * Serves the media controls from the last active player core. That core is looked up again on each
 * call that needs one, so a command reaches whichever player is active at that moment. snapshot
 * gathers what the controls display into one value, the short methods pass commands on, and the
 * two binding methods let a key the user has mapped be found and then run in the player's window.
 */
#include "app/player_core_now_playing_target.h"

#include "player/player_core.h"
#include "window/main_window_controller.h"

namespace mirl {

namespace {

PlayerCore& player() { return PlayerCore::lastActive(); }

NowPlayingTarget::MediaKind mediaKind(PlayerCore::CurrentMediaIsAudioStatus status) {
    switch (status) {
        case PlayerCore::CurrentMediaIsAudioStatus::isAudio:
            return NowPlayingTarget::MediaKind::audio;
        case PlayerCore::CurrentMediaIsAudioStatus::notAudio:
            return NowPlayingTarget::MediaKind::notAudio;
        // Leaving the switch instead of using a default case lets the compiler warn when a new
        // status is not handled.
        case PlayerCore::CurrentMediaIsAudioStatus::unknown:
            break;
    }
    return NowPlayingTarget::MediaKind::unknown;
}

}  // namespace

NowPlayingTarget::Snapshot PlayerCoreNowPlayingTarget::snapshot() {
    // Held for the whole snapshot, so its fields describe one player even though another could be
    // active by the next call.
    PlayerCore& core = player();
    // Has to come before the position is read below, or the snapshot could carry an older one.
    core.syncPositionIfNeeded();
    const PlaybackInfo& info = core.info();
    Snapshot snapshot;
    snapshot.state = info.state();
    if (info.currentURL()) snapshot.currentURL = info.currentURL()->absoluteString();
    snapshot.isNetworkResource = info.isNetworkResource;
    // Without a known position or duration the snapshot keeps its default for that field.
    if (info.videoPosition) snapshot.position = info.videoPosition->second;
    if (info.videoDuration) snapshot.duration = info.videoDuration->second;
    snapshot.playSpeed = info.playSpeed;
    snapshot.mediaKind = mediaKind(core.currentMediaIsAudio);
    // An unknown kind takes the other branch along with video: it gets a media title and no music
    // fields.
    if (snapshot.mediaKind == MediaKind::audio) {
        const PlayerCore::MusicMetadata music = core.getMusicMetadata();
        snapshot.musicTitle = music.title;
        snapshot.musicAlbum = music.album;
        snapshot.musicArtist = music.artist;
    } else {
        snapshot.mediaTitle = core.getMediaTitle(false);
    }
    snapshot.loopsFile = core.getLoopMode() == PlayerCore::LoopMode::file;
    for (const PlaybackTrack& track : info.videoTracks) {
        snapshot.videoTracks.push_back(NowPlayingArtworkTrack::from(track));
    }
    return snapshot;
}

std::optional<QImage> PlayerCoreNowPlayingTarget::seekBarThumbnail(double second) {
    PlaybackInfo& info = player().info();
    // None is returned in three cases: the thumbnails are not ready, there is none for this
    // second, or its image is null.
    if (!info.thumbnailsReady.get()) return std::nullopt;
    const std::optional<Thumbnail> thumbnail = info.getThumbnail(second);
    if (!thumbnail || thumbnail->cgImage.isNull()) return std::nullopt;
    // A QImage built over existing memory only borrows it, and bytesPerRow tells it where each row
    // starts, as rows may be padded.
    const platform::media::Image& image = thumbnail->cgImage;
    // The strip's pixels are shared with the player: the entry gets a copy.
    return QImage(image.data(), image.width(), image.height(), image.bytesPerRow(),
                  QImage::Format_RGBA8888)
        .copy();
}

void PlayerCoreNowPlayingTarget::resume() { player().resume(); }

void PlayerCoreNowPlayingTarget::pause() { player().pause(); }

void PlayerCoreNowPlayingTarget::togglePause() { player().togglePause(); }

void PlayerCoreNowPlayingTarget::stop() { player().stop(); }

void PlayerCoreNowPlayingTarget::seekRelative(double seconds) {
    player().seekRelative(seconds, Preference::SeekOption::exact);
}

void PlayerCoreNowPlayingTarget::seekAbsolute(double seconds) { player().seekAbsolute(seconds); }

void PlayerCoreNowPlayingTarget::setSpeed(double rate) { player().setSpeed(rate); }

void PlayerCoreNowPlayingTarget::nextLoopMode() { player().nextLoopMode(); }

void PlayerCoreNowPlayingTarget::setLoopsFile(bool loops) {
    // Switching off sets LoopMode::off whatever mode was active, not just when the file was
    // looping.
    player().setLoopMode(loops ? PlayerCore::LoopMode::file : PlayerCore::LoopMode::off);
}

// Hands back a copy, so the caller's mapping does not depend on the table staying as it is.
std::optional<KeyMapping> PlayerCoreNowPlayingTarget::binding(const std::string& keyName) const {
    const auto& bindings = PlayerCore::keyBindings();
    const auto found = bindings.find(keyName);
    if (found == bindings.end()) return std::nullopt;
    return found->second;
}

void PlayerCoreNowPlayingTarget::runBinding(const KeyMapping& binding) {
    // Whether the window handled it does not matter: the binding won over
    // the built-in behaviour either way.
    if (auto* window = dynamic_cast<MainWindowController*>(&player().mainWindow())) {
        // A main window of another type makes the cast null, and the binding then does nothing.
        window->handleKeyBinding(binding);
    }
}

}  // namespace mirl
