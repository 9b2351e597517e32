/*
 * Converts rectangles between Qt's coordinates and the window layer's, and works out how much of a
 * window or screen is left for video. The conversions mirror y about the bottom edge of the
 * primary screen, which is read anew on each call, so a stored rectangle is not adjusted when the
 * screens change. The window functions also add or remove the height of the menu bar, and reading
 * and setting a window's frame must treat it alike to stay inverse.
 */
#include "window/screen_geometry.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>

#include "window/x11_window_hints.h"

namespace mirl {

namespace {

// The bottom edge of the primary screen in Qt's coordinates.
int flipLine() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen, as when none is connected, y is mirrored about 0.
    if (!primary) return 0;
    const QRect geometry = primary->geometry();
    return geometry.y() + geometry.height();
}

}  // namespace

// The new origin is the rectangle's bottom edge: with a primary screen 1080 high at 0, y 50 and
// height 600 give 1080 - 650 = 430.
CGRect ScreenGeometry::fromQt(const QRect& rect) {
    return CGRect(rect.x(), flipLine() - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRect ScreenGeometry::toQt(const CGRect& rect) {
    const int width = static_cast<int>(std::lround(rect.size.width));
    const int height = static_cast<int>(std::lround(rect.size.height));
    const int x = static_cast<int>(std::lround(rect.origin.x));
    // Mirrors back and rounds just once, after the subtraction: 1080 - 430 - 600 = 50.
    const int y = static_cast<int>(std::lround(flipLine() - rect.origin.y - rect.size.height));
    return QRect(x, y, width, height);
}

CGRect ScreenGeometry::frame(const QScreen& screen) { return fromQt(screen.geometry()); }

CGRect ScreenGeometry::visibleFrame(const QScreen& screen) {
    return fromQt(screen.availableGeometry());
}

CGRect ScreenGeometry::visibleFrame(const QScreen& screen, const QWidget& window) {
    // Subtracted in Qt's coordinates, where the title bar and the menu bar both come off the top:
    // a top of 0 with margins of 30 and a bar of 20 becomes 50.
    const QRect available = screen.availableGeometry() - frameMargins(window) -
                            QMargins(0, menuBarHeight(window), 0, 0);
    CGRect visible = fromQt(available);
    // Margins larger than the available area would otherwise leave a negative size.
    visible.size.width = std::max(0.0, visible.size.width);
    visible.size.height = std::max(0.0, visible.size.height);
    return visible;
}

QMargins ScreenGeometry::frameMargins(const QWidget& window) {
    // The manager frames every player window alike.
    static QMargins lastKnown;
    std::optional<QMargins> known = X11WindowHints::frameExtents(window);
    if (!known && window.windowHandle()) known = window.windowHandle()->frameMargins();
    // Margins of zero on every side count as unknown, so they do not overwrite the remembered
    // ones. The memory is shared by all windows.
    if (known && !known->isNull()) lastKnown = *known;
    return known && !known->isNull() ? *known : lastKnown;
}

// The bottom-left origin stays where it is: the bar adds to the top.
CGRect ScreenGeometry::windowFrame(const QWidget& window) {
    CGRect frame = fromQt(window.geometry());
    frame.size.height = std::max(0.0, frame.size.height - menuBarHeight(window));
    return frame;
}

void ScreenGeometry::setWindowFrame(QWidget& window, const CGRect& frame) {
    QRect geometry = toQt(frame);
    // setTop moves the top edge and leaves the bottom in place, so the height grows: top 50 and
    // height 600 with a bar of 20 become top 30 and height 620.
    geometry.setTop(geometry.top() - menuBarHeight(window));
    window.setGeometry(geometry);
}

int ScreenGeometry::menuBarHeight(const QWidget& window) {
    const QLayout* layout = window.layout();
    const auto* bar = layout ? qobject_cast<const QMenuBar*>(layout->menuBar()) : nullptr;
    if (!bar || bar->isHidden() || bar->isNativeMenuBar()) return 0;
    // Before the window is shown, a bar can be neither hidden nor visible. Its height is not laid
    // out yet, so the size hint stands in.
    return bar->isVisible() ? bar->height() : bar->sizeHint().height();
}

QScreen* ScreenGeometry::defaultScreen(const QWidget& window) {
    if (QScreen* screen = window.screen()) return screen;
    return QGuiApplication::primaryScreen();
}

std::vector<CGRect> ScreenGeometry::screenFrames() {
    std::vector<CGRect> frames;
    for (const QScreen* screen : QGuiApplication::screens()) frames.push_back(frame(*screen));
    return frames;
}

}  // namespace mirl
