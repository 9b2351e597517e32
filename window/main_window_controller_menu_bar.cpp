// The application's menu bar at the top of the window, in the colours of
// the theme setting and hidden in full screen.

#include <QApplication>
#include <QLayout>
#include <QMenuBar>

#include "foundation/ui/color_extensions.h"
#include "window/main_window_controller.h"
#include "window/screen_geometry.h"

namespace mirl {

namespace {

using Key = Preference::Key;

}  // namespace

void MainWindowController::applyTheme() {
    if (!menuBar_) return;
    // A stored value that names no theme counts as dark.
    const auto theme = ColorExtensions::appearance(static_cast<ColorExtensions::Theme>(
        Preference::enumValue<Preference::Theme>(Key::themeMaterial)));
    menuBar_->setPalette(theme.value_or(QApplication::palette()));
}

void MainWindowController::setMenuBarFactory(std::function<QMenuBar*(QWidget& window)> make) {
    makeMenuBar_ = std::move(make);
    addMenuBar();
}

QMenuBar* MainWindowController::menuBar() const { return menuBar_; }

void MainWindowController::addMenuBar() {
    if (!window_ || !makeMenuBar_ || menuBar_) return;
    menuBar_ = makeMenuBar_(*window_);
    if (!menuBar_) return;
    // The window's black is the video's background, not the bar's.
    applyTheme();
    window_->layout()->setMenuBar(menuBar_);
    menuBar_->setVisible(!fsState_.isFullscreen());
    // The video keeps its size: the window grows downwards by the bar.
    if (!fsState_.isFullscreen()) {
        window_->resize(window_->width(),
                        window_->height() + ScreenGeometry::menuBarHeight(*window_));
    }
}

void MainWindowController::showMenuBar(bool shown) {
    if (menuBar_) menuBar_->setVisible(shown);
}

}  // namespace mirl
