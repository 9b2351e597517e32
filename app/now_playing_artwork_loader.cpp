/*
 * Searches for one front cover and reduces it to a thumbnail, collecting messages for the caller
 * instead of logging them. loadFrontCover first turns away media it will not probe, then asks
 * loadEmbeddedArtwork, and tries the external album-art files when that gives no image. Both
 * sources end in makeThumbnail, which checks the declared size before it reads pixels. The
 * caller's cancelled flag is looked at between decodes, so a decode in progress runs to its end.
 */
#include "app/now_playing_artwork_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <algorithm>
#include <filesystem>

#include "encrypted-media/encrypted_media_format.h"
#include "engine/av_player_engine.h"
#include "foundation/url.h"
#include "platform/media/embedded_artwork.h"
#include "platform/media/media_error.h"
#include "player/playback_track.h"

namespace mirl {

namespace {

using Message = NowPlayingArtworkLoadResult::Message;
using Level = Message::Level;

constexpr int defaultThumbnailSize = 768;
constexpr int largestThumbnailSize = 4096;
// Larger pictures, or stranger shapes, are refused before any pixel is
// decoded: a cover is never worth that much memory.
constexpr long long largestPixelCount = 64'000'000;
constexpr int largestAspect = 64;

// Accepts a file URL or a bare absolute path. Other input, such as a web address or a relative
// path, gives no path, and loadFrontCover then skips its encrypted-file check.
std::optional<std::filesystem::path> localPath(const std::string& url) {
    const std::optional<URL> parsed = URL::parse(url);
    if (parsed && parsed->isFileURL()) return std::filesystem::path(parsed->path());
    if (!url.empty() && url.front() == '/') return std::filesystem::path(url);
    return std::nullopt;
}

// The sides are widened to long long first, so that neither product can overflow int. Both sides
// must be at least 1, which makeThumbnail checks beforehand. A 6500 x 100 picture fails on shape,
// since 100 * 64 is 6400.
bool isWithinDecodingBounds(const QSize& size) {
    const long long width = size.width(), height = size.height();
    const long long shorter = std::min(width, height), longer = std::max(width, height);
    return width * height <= largestPixelCount && longer <= shorter * largestAspect;
}

}  // namespace

NowPlayingArtworkTrack NowPlayingArtworkTrack::from(const PlaybackTrack& track) {
    return {track.isAlbumart(), track.isExternal(), track.externalFilename()};
}

// Large pictures are reduced until the shorter side is 768: 3000 x 2000 gives 1.5 * 768 = 1152. If
// either side is below 768 the longer side is returned, so 1000 x 500 gives 1000 and is not
// reduced. The 4096 cap comes last and cuts 20000 x 768 to 4096.
int NowPlayingArtworkLoader::thumbnailMaxPixelSize(int width, int height) {
    if (width < 1 || height < 1) return defaultThumbnailSize;
    double size = 0;
    if (width >= defaultThumbnailSize && height >= defaultThumbnailSize) {
        size = static_cast<double>(std::max(width, height)) / std::min(width, height) *
               defaultThumbnailSize;
    } else {
        size = std::max(width, height);
    }
    // The cut at 1e9 comes before the cast, because converting a double beyond the int range is
    // undefined.
    return std::clamp(static_cast<int>(std::min(size, 1e9)), 1, largestThumbnailSize);
}

std::optional<QImage> NowPlayingArtworkLoader::makeThumbnail(QImageReader& source,
                                                             const std::string& sourceURL,
                                                             std::vector<Message>& messages) {
    // When the reader cannot tell the dimensions it gives an invalid size, which fails the test
    // below and leaves the limit at 768.
    const QSize size = source.size();
    int maxPixelSize = defaultThumbnailSize;
    if (size.width() >= 1 && size.height() >= 1) {
        messages.push_back({"Artwork resolution: " + std::to_string(size.width()) + "x" +
                                std::to_string(size.height()),
                            sourceURL, Level::verbose});
        if (!isWithinDecodingBounds(size)) {
            messages.push_back({"Artwork is too large to decode", sourceURL, Level::warning});
            messages.push_back({"Unable to create artwork thumbnail", sourceURL, Level::error});
            return std::nullopt;
        }
        maxPixelSize = thumbnailMaxPixelSize(size.width(), size.height());
        // Decoders that can scale while decoding (JPEG) never hold the full
        // picture; the others are scaled once after decoding.
        const double scale = std::min(
            1.0, static_cast<double>(maxPixelSize) / std::max(size.width(), size.height()));
        // Rounding to the nearest pixel keeps the shape, and the floor of 1 keeps a thin side from
        // vanishing. For 3000 x 2000 the scale is 0.384, giving 1152 x 768.
        if (scale < 1.0) {
            source.setScaledSize(QSize(std::max(1, static_cast<int>(size.width() * scale + 0.5)),
                                       std::max(1, static_cast<int>(size.height() * scale + 0.5))));
        }
    } else {
        messages.push_back({"Artwork dimensions unavailable; using default thumbnail size",
                            sourceURL, Level::warning});
    }
    // Applying the orientation may swap width and height; the limit still holds because it
    // concerns the longer side, whichever that is.
    source.setAutoTransform(true);
    QImage image = source.read();
    if (image.isNull()) {
        messages.push_back({"Unable to create artwork thumbnail", sourceURL, Level::error});
        return std::nullopt;
    }
    // Catches pictures of unknown dimensions: no scaled size was set for them, so they arrive here
    // at full size.
    if (std::max(image.width(), image.height()) > maxPixelSize) {
        image =
            image.scaled(maxPixelSize, maxPixelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

NowPlayingArtworkLoadResult NowPlayingArtworkLoader::loadEmbeddedArtwork(
    const std::string& url, const std::atomic<bool>& cancelled) {
    NowPlayingArtworkLoadResult result;
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = platform::media::EmbeddedArtwork::read(url, &cancelled);
    } catch (const platform::media::MediaError& error) {
        // A cancelled read returns no messages, so stopping the search is not reported as a
        // failure.
        if (error.isCancellation()) return {};
        result.messages.push_back({"Unable to load embedded artwork metadata domain=" +
                                       error.domain() + " code=" + std::to_string(error.code()),
                                   url, Level::warning});
        return result;
    }
    if (!bytes) {
        result.messages.push_back(
            {"Embedded front cover artwork metadata not found", url, Level::verbose});
        return result;
    }
    // This constructor copies the bytes. The array is declared before the buffer and the reader
    // that use it, so it outlives both.
    QByteArray data(reinterpret_cast<const char*>(bytes->data()),
                    static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader source(&buffer);
    if (data.isEmpty() || !source.canRead()) {
        result.messages.push_back(
            {"Embedded front cover artwork data could not be decoded", url, Level::warning});
        return result;
    }
    result.image = makeThumbnail(source, url, result.messages);
    return result;
}

NowPlayingArtworkLoadResult NowPlayingArtworkLoader::loadFrontCover(
    const std::string& url, const std::vector<NowPlayingArtworkTrack>& tracks,
    const std::atomic<bool>& cancelled) {
    NowPlayingArtworkLoadResult result;
    const std::optional<std::filesystem::path> path = localPath(url);
    if (path && EncryptedMediaFormat::isEncryptedFileURL(*path)) {
        result.messages.push_back(
            {"Skipping direct artwork probing for encrypted media", url, Level::verbose});
        return result;
    }
    if (AVPlayerEngine::isMislabeledLocalMPEGTS(MediaURL{url})) {
        result.messages.push_back(
            {"Skipping direct artwork probing for mislabeled MPEG-TS media", url, Level::verbose});
        return result;
    }
    NowPlayingArtworkLoadResult embedded = loadEmbeddedArtwork(url, cancelled);
    // Nothing has been added to the result yet, so taking over the whole list loses no message.
    result.messages = std::move(embedded.messages);
    if (embedded.image) {
        result.image = std::move(embedded.image);
        return result;
    }
    if (cancelled.load()) return result;
    for (const NowPlayingArtworkTrack& track : tracks) {
        if (!track.isAlbumArt || !track.isExternal) continue;
        if (!track.externalFilename) {
            result.messages.push_back(
                {"External artwork track is missing external-filename", url, Level::error});
            continue;
        }
        const std::string fileURL = URL::fileURL(*track.externalFilename).absoluteString();
        result.messages.push_back({"Reading external artwork file", fileURL, Level::verbose});
        QImageReader source(QString::fromStdString(*track.externalFilename));
        if (!source.canRead()) {
            result.messages.push_back(
                {"Failed to create image source for external artwork file", fileURL, Level::error});
            continue;
        }
        // A picture that cannot be used leaves its messages behind and the loop goes on, so the
        // first usable track wins.
        if (std::optional<QImage> image = makeThumbnail(source, fileURL, result.messages)) {
            result.image = std::move(image);
            return result;
        }
        if (cancelled.load()) return result;
    }
    result.messages.push_back({"Did not find front cover artwork", url, Level::verbose});
    return result;
}

}  // namespace mirl
