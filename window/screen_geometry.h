#pragma once
// The window layer's coordinates: origin at the bottom-left corner of the
// primary screen, y growing upwards, in device-independent pixels. Qt's
// global coordinates grow downwards from the top-left; this is the one
// place that converts.

#include <QMargins>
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
    // What of it the window's video can take: the frame the window manager
    // draws around the window (its title bar above all) and the window's
    // own menu bar stand around it.
    static CGRect visibleFrame(const QScreen& screen, const QWidget& window);
    // The frame the window manager draws around the window: what it said
    // of this window, else what it drew around the last player window
    // (a window not shown yet may not know its own), else none.
    static QMargins frameMargins(const QWidget& window);
    // The part of the window the video fills: its client area below its own
    // menu bar. Setting it makes the window taller by the bar.
    static CGRect windowFrame(const QWidget& window);
    static void setWindowFrame(QWidget& window, const CGRect& frame);
    // The height of the menu bar at the top of the window; 0 when it has
    // none, the bar is hidden (full screen) or the desktop shows the menus
    // in a global menu bar instead. One row until the window first shows.
    static int menuBarHeight(const QWidget& window);

    // The screen the window is on, else the primary screen.
    static QScreen* defaultScreen(const QWidget& window);
    static std::vector<CGRect> screenFrames();
};

}  // namespace mirl
