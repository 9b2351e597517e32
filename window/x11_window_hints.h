#pragma once
// Window-manager hints Qt does not offer, sent as the freedesktop extended
// window-manager hints (EWMH) have them where the window system is X11; on
// every other platform (the offscreen one of the tests included) the calls
// do nothing.

#include <QMargins>
#include <optional>

class QWidget;

namespace mirl {

class X11WindowHints {
  public:
    X11WindowHints() = delete;

    // Shown on every desktop ("sticky"). A window the manager has not
    // mapped yet gets it when shown again.
    static void setSticky(QWidget& window, bool sticky);
    // The window manager keeps the window at width:height while the user
    // resizes it, counting without the top `barHeight` (the menu bar above
    // the picture). Qt rewrites the size hints whenever it sets the
    // window's geometry itself, so this is applied again after every such
    // change.
    static void setAspectRatio(QWidget& window, int width, int height, int barHeight);
    // Asks the manager, before the window first shows, how large a frame
    // it will draw around it; the answer lands in the window's frame
    // extents, and a window placed before it does not know where its
    // title bar will be. Makes the window-system window.
    static void requestFrameExtents(QWidget& window);
    // The frame the manager draws (or will draw) around the window, once
    // it has said; none before, and on other platforms.
    static std::optional<QMargins> frameExtents(const QWidget& window);
};

}  // namespace mirl
