/*
 * Shows a time label and a thumbnail over a seek bar, as children of the area that contains the
 * bar. On each call, show turns the pointer into a fraction of the bar, sizes and places the
 * label, and then has the thumbnail for that second placed relative to it. The positions come from
 * SeekPreview; this code supplies the measured sizes and applies the results. The time of the last
 * picture is kept, so a picture is not converted again while the pointer stays within its stretch.
 */
#include "window/seek_preview_overlay.h"

#include <QImage>
#include <QLabel>
#include <QWidget>
#include <cmath>

#include "controls/thumbnail_peek_view.h"
#include "foundation/ui/plain_text.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "window/screen_geometry.h"
#include "window/seek_preview.h"

namespace mirl {

namespace {

using Position = Preference::OSCPosition;

// The picture shares the thumbnail's pixels, kept alive by the image.
QImage toQImage(const platform::media::Image& image) {
    // The heap copy belongs to the QImage: its cleanup function deletes it once the last QImage
    // sharing these pixels is gone.
    auto* kept = new platform::media::Image(image);
    return QImage(
        kept->data(), kept->width(), kept->height(), kept->bytesPerRow(), QImage::Format_RGBA8888,
        [](void* info) { delete static_cast<platform::media::Image*>(info); }, kept);
}

CGRect toRect(const QRect& rect) { return CGRect(rect.x(), rect.y(), rect.width(), rect.height()); }

QRect toQRect(const CGRect& rect) {
    return QRect(static_cast<int>(std::lround(rect.origin.x)),
                 static_cast<int>(std::lround(rect.origin.y)),
                 static_cast<int>(std::lround(rect.size.width)),
                 static_cast<int>(std::lround(rect.size.height)));
}

}  // namespace

SeekPreviewOverlay::SeekPreviewOverlay(QWidget& area)
    : area_(&area), time_(new QLabel(&area)), thumbnail_(new ThumbnailPeekView(&area)) {
    time_->setObjectName("seekTimePreview");
    showAsPlainText(time_);
    // Mouse events pass through to what lies beneath, so the preview does not come between the
    // pointer and the seek bar.
    time_->setAttribute(Qt::WA_TransparentForMouseEvents);
    time_->setStyleSheet(
        "#seekTimePreview { color: white; background: rgba(30, 30, 30, 200); "
        "border-radius: 4px; padding: 1px 5px; }");
    QFont font = time_->font();
    font.setPixelSize(11);
    time_->setFont(font);
    time_->hide();
    thumbnail_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SeekPreviewOverlay::show(PlayerCore& player, const QWidget& bar, QPoint pointer,
                              Position position) {
    if (!area_) return;
    // The pointer is expected in the area's coordinates, so the bar is mapped into them; it must
    // be a descendant of the area. With the bar at x 40 and 106 wide, a pointer at 93 gives 53,
    // the middle.
    const QRect barRect(bar.mapTo(area_, QPoint(0, 0)), bar.size());
    const double x = pointer.x() - barRect.x();
    const double fraction = SeekPreview::fractionAt(x, barRect.width());
    const PlaybackInfo& info = player.info();
    const auto duration =
        info.videoDuration ? std::optional<double>(info.videoDuration->second) : std::nullopt;
    if (duration) {
        time_->setText(QString::fromStdString(SeekPreview::timeText(fraction, duration)));
        // Must come before the size is read below, or the label would be centred by the width of
        // its previous text.
        time_->adjustSize();
    }
    const CGSize timeSize{static_cast<double>(time_->width()),
                          static_cast<double>(time_->height())};
    // The place of the time does not depend on the thumbnail's size, so an empty one will do here.
    const auto placed = SeekPreview::layout(position, pointer.x(), toRect(barRect), timeSize, {});
    time_->move(toQRect(placed.timePreview).topLeft());
    time_->show();
    time_->raise();
    if (duration) showThumbnail(player, fraction * *duration, pointer.x(), barRect, position);
}

void SeekPreviewOverlay::showThumbnail(PlayerCore& player, double second, double pointerX,
                                       const QRect& bar, Position position) {
    PlaybackInfo& info = player.info();
    const auto [width, height] = player.videoSizeForDisplay();
    const auto size =
        SeekPreview::thumbnailSize(Preference::integer(Preference::Key::thumbnailWidth),
                                   static_cast<double>(width), static_cast<double>(height));
    // The lookup is made just when thumbnails are ready and the video has a size. A thumbnail
    // found here therefore implies that size is set, which the layout below relies on.
    const auto thumbnail =
        info.thumbnailsReady.get() && size ? info.getThumbnail(second) : std::optional<Thumbnail>();
    if (!thumbnail || thumbnail->cgImage.isNull()) {
        thumbnail_->hide();
        return;
    }
    // Neighbouring seconds can share a thumbnail, so its own time is compared, not the second
    // asked for.
    if (shownThumbnailTime_ != thumbnail->realTime) {
        thumbnail_->setImage(toQImage(thumbnail->cgImage));
        shownThumbnailTime_ = thumbnail->realTime;
    }
    // The label already has its new size, as show adjusts it before calling this.
    const CGSize timeSize{static_cast<double>(time_->width()),
                          static_cast<double>(time_->height())};
    const auto placed = SeekPreview::layout(position, pointerX, toRect(bar), timeSize, *size);
    thumbnail_->setGeometry(toQRect(placed.thumbnail));
    thumbnail_->show();
    thumbnail_->raise();
}

QLabel* SeekPreviewOverlay::timeLabel() const { return time_; }

ThumbnailPeekView* SeekPreviewOverlay::thumbnailView() const { return thumbnail_; }

// The label's text, the picture and its remembered time are kept, so the next show can reuse the
// picture.
void SeekPreviewOverlay::hide() {
    if (time_) time_->hide();
    if (thumbnail_) thumbnail_->hide();
}

}  // namespace mirl
