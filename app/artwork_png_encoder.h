#pragma once

#include <QByteArray>
#include <QImage>
#include <atomic>
#include <optional>

namespace mirl {

// PNG bytes of a picture, through libpng, row by row: setting `cancelled`
// stops the encoding at the next row, so a quit or a newer picture does not
// wait for a whole picture nobody will see. Quiet on failure (libpng's own
// handler would print to standard error): the result is then empty.
class ArtworkPngEncoder {
  public:
    // `compressionLevel` is zlib's, 0 to 9.
    static std::optional<QByteArray> encode(const QImage& image, int compressionLevel,
                                            const std::atomic<bool>& cancelled);
};

}  // namespace mirl
