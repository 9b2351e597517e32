#pragma once

#include <QImage>
#include <QImageReader>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace mirl {

class PlaybackTrack;

// What the front-cover search needs of one video track; only these values
// cross into the background search.
struct NowPlayingArtworkTrack {
    bool isAlbumArt = false;
    bool isExternal = false;
    std::optional<std::string> externalFilename;

    static NowPlayingArtworkTrack from(const PlaybackTrack& track);
};

// The search's answer: the picture, if any, and what happened on the way,
// which the caller logs only while the answer is still current.
struct NowPlayingArtworkLoadResult {
    struct Message {
        enum class Level { verbose = 0, warning = 1, error = 2 };
        std::string text;
        std::optional<std::string> url;
        Level level = Level::verbose;
        bool operator==(const Message&) const = default;
    };

    std::optional<QImage> image;
    std::vector<Message> messages;
};

// Finds a media file's front cover off the main thread: the picture the
// file carries first, then the album-art files attached to the player as
// tracks. Decodes only bounded pictures into a bounded thumbnail; never
// logs.
class NowPlayingArtworkLoader {
  public:
    static NowPlayingArtworkLoadResult loadFrontCover(
        const std::string& url, const std::vector<NowPlayingArtworkTrack>& tracks,
        const std::atomic<bool>& cancelled);

    // The longer side of the thumbnail for a picture of that size.
    static int thumbnailMaxPixelSize(int width, int height);

    // Decodes the reader's picture into a thumbnail, orientation applied,
    // adding what it did to `messages`; none when the picture cannot be
    // decoded or is too large to decode safely.
    static std::optional<QImage> makeThumbnail(
        QImageReader& source, const std::string& sourceURL,
        std::vector<NowPlayingArtworkLoadResult::Message>& messages);

  private:
    static NowPlayingArtworkLoadResult loadEmbeddedArtwork(const std::string& url,
                                                           const std::atomic<bool>& cancelled);
};

}  // namespace mirl
