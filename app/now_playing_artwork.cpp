/*
 * Decodes the stored PNG afresh on each request, and falls back to a transparent image when the
 * bytes are empty or unreadable.
 */
#include "app/now_playing_artwork.h"

namespace mirl {

QImage NowPlayingArtwork::image(QSizeF size) const {
    QImage decoded;
    if (!defaultData_.isEmpty() && decoded.loadFromData(defaultData_, "PNG")) return decoded;
    const QSizeF blankSize = size.width() == 0 && size.height() == 0 ? boundsSize_ : size;
    QImage blank(blankSize.toSize(), QImage::Format_RGBA8888);
    blank.fill(Qt::transparent);
    return blank;
}

}  // namespace mirl
