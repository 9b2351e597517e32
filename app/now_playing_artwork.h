#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

namespace mirl {

// The picture of the media-controls entry as the desktop asks for it: its
// bounds and one PNG copy of the rendered image (no decoded bitmap is kept).
class NowPlayingArtwork {
  public:
    NowPlayingArtwork(QSizeF boundsSize, QByteArray pngData)
        : boundsSize_(boundsSize), defaultData_(std::move(pngData)) {}

    QSizeF boundsSize() const { return boundsSize_; }
    // Empty when encoding failed.
    const QByteArray& pngData() const { return defaultData_; }

    // The picture whatever size is asked (the desktop scales it); a blank
    // image of that size, or of the bounds for 0 x 0, when there is none.
    QImage image(QSizeF size) const;

  private:
    QSizeF boundsSize_;
    QByteArray defaultData_;
};

}  // namespace mirl
