#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "app/now_playing_artwork_loader.h"
#include "key-bindings/key_mapping.h"
#include "player/player_state.h"

namespace mirl {

// The last active player as the system's media controls see it: what Now
// Playing publishes of it and the commands the controls may run on it.
// The application hands in the real player; tests hand in a recording fake.
class NowPlayingTarget {
  public:
    enum class MediaKind { unknown, audio, notAudio };

    // One reading of the player, taken after its position has been synced.
    struct Snapshot {
        PlayerState state = PlayerState::idle;
        std::optional<std::string> currentURL;
        bool isNetworkResource = false;
        std::optional<double> position;
        std::optional<double> duration;
        double playSpeed = 1.0;
        MediaKind mediaKind = MediaKind::unknown;
        // Read only for audio.
        std::string musicTitle, musicAlbum, musicArtist;
        // The title without the file extension, for everything else.
        std::string mediaTitle;
        bool loopsFile = false;
        // Album-art pictures count as video tracks.
        std::vector<NowPlayingArtworkTrack> videoTracks;
    };

    virtual ~NowPlayingTarget() = default;

    virtual Snapshot snapshot() = 0;
    // The seek bar's thumbnail at that second; none until the thumbnails
    // are ready.
    virtual std::optional<QImage> seekBarThumbnail(double second) = 0;

    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void togglePause() = 0;
    virtual void stop() = 0;
    // Exact seek by a signed number of seconds.
    virtual void seekRelative(double seconds) = 0;
    virtual void seekAbsolute(double seconds) = 0;
    virtual void setSpeed(double rate) = 0;
    virtual void nextLoopMode() = 0;
    virtual void setLoopsFile(bool loops) = 0;
    // The installed binding of a key name, if any.
    virtual std::optional<KeyMapping> binding(const std::string& keyName) const = 0;
    // Hands the binding to the player's window as if its key was pressed.
    virtual void runBinding(const KeyMapping& binding) = 0;
};

}  // namespace mirl
