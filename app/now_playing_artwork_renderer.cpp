/*
 * Fits a picture to its artwork bounds and packs it as PNG. makeItem drives the steps:
 * scaledBoundsSize picks the bounds, renderCGImage crops around the centre and scales, and pngData
 * compresses the result. A cancel flag travels with the work, and the overloads without one pass a
 * flag that stays false.
 */
#include "app/now_playing_artwork_renderer.h"

#include <cmath>

#include "app/artwork_png_encoder.h"

namespace mirl {

namespace {

constexpr double shortestSide = 768;
// A light zlib level: the picture is written once per file and read by the
// desktop right away, so encoding time matters more than a few kilobytes.
constexpr int pngCompressionLevel = 1;

// Halves away from zero, as the crop's arithmetic expects.
double rounded(double value) { return std::round(value); }

const std::atomic<bool> notCancelled{false};

}  // namespace

// Upscales by the shorter side and keeps the ratio, so 1000x500 gives 1536x768. If both sides
// reach the minimum, the size passes through unchanged. The result may be fractional: 1280x720
// gives about 1365.33x768.
QSizeF NowPlayingArtworkRenderer::scaledBoundsSize(const QImage& image) {
    const double width = image.width(), height = image.height();
    if (width >= shortestSide && height >= shortestSide) return {width, height};
    if (width > height) return {width / height * shortestSide, shortestSide};
    return {shortestSide, shortestSide / (width / height)};
}

QImage NowPlayingArtworkRenderer::renderCGImage(const QImage& image, QSizeF size) {
    const double width = image.width(), height = image.height();
    const double aspect = size.width() / size.height();
    const double imageAspect = width / height;
    QSizeF crop = aspect < imageAspect ? QSizeF(rounded(aspect * height), height)
                                       : QSizeF(width, rounded(width / aspect));
    // Half of what is cut comes off each side: a 1000x500 picture for square bounds is cut to
    // 500x500, starting at x = 250.
    const QRect rectangle(static_cast<int>(rounded((width - crop.width()) * 0.5)),
                          static_cast<int>(rounded((height - crop.height()) * 0.5)),
                          static_cast<int>(crop.width()), static_cast<int>(crop.height()));
    QImage cropped = image.copy(rectangle);
    if (cropped.isNull()) cropped = image;
    // Fractions are dropped here, so bounds of 1365.33x768 yield 1365x768 pixels.
    const QSize target(static_cast<int>(size.width()), static_cast<int>(size.height()));
    if (cropped.size() == target) return cropped;
    return cropped.convertToFormat(QImage::Format_RGBA8888)
        .scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QByteArray> NowPlayingArtworkRenderer::pngData(const QImage& image) {
    return pngData(image, notCancelled);
}

std::optional<QByteArray> NowPlayingArtworkRenderer::pngData(const QImage& image,
                                                             const std::atomic<bool>& cancelled) {
    return ArtworkPngEncoder::encode(image, pngCompressionLevel, cancelled);
}

std::shared_ptr<const NowPlayingArtwork> NowPlayingArtworkRenderer::makeItem(const QImage& image) {
    return makeItem(image, notCancelled);
}

std::shared_ptr<const NowPlayingArtwork> NowPlayingArtworkRenderer::makeItem(
    const QImage& image, const std::atomic<bool>& cancelled) {
    const QSizeF size = scaledBoundsSize(image);
    const QImage rendered = renderCGImage(image, size);
    if (cancelled.load()) return nullptr;
    std::optional<QByteArray> bytes = pngData(rendered, cancelled);
    // Null means cancelled. An encoding that fails for another reason still yields an item, with
    // empty bytes, so the flag has to be read again here.
    if (cancelled.load()) return nullptr;
    return std::make_shared<const NowPlayingArtwork>(size, std::move(bytes).value_or(QByteArray()));
}

}  // namespace mirl
