#include "window/screen_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace mirl {

namespace {

// The bottom edge of the primary screen in Qt's coordinates.
int flipLine() {
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return 0;
    const QRect geometry = primary->geometry();
    return geometry.y() + geometry.height();
}

}  // namespace

CGRect ScreenGeometry::fromQt(const QRect& rect) {
    return CGRect(rect.x(), flipLine() - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRect ScreenGeometry::toQt(const CGRect& rect) {
    const int width = static_cast<int>(std::lround(rect.size.width));
    const int height = static_cast<int>(std::lround(rect.size.height));
    const int x = static_cast<int>(std::lround(rect.origin.x));
    const int y = static_cast<int>(std::lround(flipLine() - rect.origin.y - rect.size.height));
    return QRect(x, y, width, height);
}

CGRect ScreenGeometry::frame(const QScreen& screen) { return fromQt(screen.geometry()); }

CGRect ScreenGeometry::visibleFrame(const QScreen& screen) {
    return fromQt(screen.availableGeometry());
}

CGRect ScreenGeometry::windowFrame(const QWidget& window) { return fromQt(window.geometry()); }

void ScreenGeometry::setWindowFrame(QWidget& window, const CGRect& frame) {
    window.setGeometry(toQt(frame));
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
