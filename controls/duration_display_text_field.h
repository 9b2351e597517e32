#pragma once

#include <QLabel>

class QMenu;

#include "foundation/video_time.h"

namespace mirl {

// A time label beside the legacy seek slider. It shows the current time,
// the duration or "-" and the remaining time, at the precision every
// window shares (0 to 3 fractional digits). A click switches a duration
// label to remaining and back, and remembers the choice in
// "showRemainingTime"; a right click offers the precision.
class DurationDisplayTextField : public QLabel {
  public:
    enum class DisplayMode { current, duration, remaining };

    explicit DurationDisplayTextField(QWidget* parent = nullptr);

    DisplayMode mode() const { return mode_; }
    void setMode(DisplayMode mode);
    void updateText();
    void updateText(const VideoTime& duration, const VideoTime& current,
                    const VideoTime& remaining);
    // duration → remaining; anything else → duration.
    void switchMode();
    // Sets the shared precision from a menu item's tag, stores it and asks
    // every player to redraw its labels.
    static void setPrecision(int digits);
    // The menu of the right click, for tests; the caller owns it.
    QMenu* buildPrecisionMenu();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    DisplayMode mode_ = DisplayMode::duration;
    VideoTime duration_, current_, remaining_;
};

}  // namespace mirl
