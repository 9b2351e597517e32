#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <atomic>
#include <memory>
#include <optional>

#include "app/now_playing_artwork.h"

namespace mirl {

// Turns a found picture into the entry's artwork: at least 768 pixels on
// each side, centre-cropped to its bounds, kept as PNG bytes.
class NowPlayingArtworkRenderer {
  public:
    static QSizeF scaledBoundsSize(const QImage& image);
    static QImage renderCGImage(const QImage& image, QSizeF size);
    static std::shared_ptr<const NowPlayingArtwork> makeItem(const QImage& image);
    // None once `cancelled` is set, which stops the encoding where it is.
    static std::shared_ptr<const NowPlayingArtwork> makeItem(const QImage& image,
                                                             const std::atomic<bool>& cancelled);
    static std::optional<QByteArray> pngData(const QImage& image);
    static std::optional<QByteArray> pngData(const QImage& image,
                                             const std::atomic<bool>& cancelled);
};

}  // namespace mirl
