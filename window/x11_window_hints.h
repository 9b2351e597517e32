#pragma once
// Window-manager hints Qt does not offer, sent as the freedesktop extended
// window-manager hints (EWMH) have them where the window system is X11; on
// every other platform (the offscreen one of the tests included) the calls
// do nothing.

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
};

}  // namespace mirl
