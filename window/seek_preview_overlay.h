#pragma once
// The time and the thumbnail shown over the control bar's seek bar for the
// second under the pointer. Both widgets are children of the video area and
// let the mouse through. Main thread only.

#include <QPointer>
#include <optional>

#include "preferences/preference_options.h"

class QLabel;
class QPoint;
class QWidget;

namespace mirl {

class PlayerCore;
class ThumbnailPeekView;

class SeekPreviewOverlay {
  public:
    explicit SeekPreviewOverlay(QWidget& area);
    SeekPreviewOverlay(const SeekPreviewOverlay&) = delete;
    SeekPreviewOverlay& operator=(const SeekPreviewOverlay&) = delete;

    // For the pointer at `pointer` (area coordinates) over `bar`, which lies
    // along the bottom of the area, or along its top for that position (the
    // thumbnail then goes under the bar). Without a duration the time only
    // moves; without a thumbnail for the second, the thumbnail hides.
    void show(PlayerCore& player, const QWidget& bar, QPoint pointer,
              preference::OSCPosition position);
    void hide();

    QLabel* timeLabel() const;
    ThumbnailPeekView* thumbnailView() const;

  private:
    void showThumbnail(PlayerCore& player, double second, double pointerX, const QRect& bar,
                       preference::OSCPosition position);

    QPointer<QWidget> area_;
    QPointer<QLabel> time_;
    QPointer<ThumbnailPeekView> thumbnail_;
    // The time of the thumbnail shown, so that a move over the same one
    // does not convert the picture again.
    std::optional<double> shownThumbnailTime_;
};

}  // namespace mirl
