#pragma once
// The window layer's coordinates: origin at the bottom-left corner of the
// primary screen, y growing upwards, in device-independent pixels. Qt's
// global coordinates grow downwards from the top-left; this is the one
// place that converts.

#include <QRect>
#include <vector>

#include "foundation/cg_rect.h"

class QScreen;
class QWidget;

namespace mirl {

class ScreenGeometry {
  public:
    ScreenGeometry() = delete;

    static CGRect fromQt(const QRect& rect);
    static QRect toQt(const CGRect& rect);

    static CGRect frame(const QScreen& screen);
    // Without panels and docks.
    static CGRect visibleFrame(const QScreen& screen);
    // The window's client area: the part the video fills.
    static CGRect windowFrame(const QWidget& window);
    static void setWindowFrame(QWidget& window, const CGRect& frame);

    // The screen the window is on, else the primary screen.
    static QScreen* defaultScreen(const QWidget& window);
    static std::vector<CGRect> screenFrames();
};

}  // namespace mirl
