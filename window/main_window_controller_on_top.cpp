// Floating on top and the enhanced pin that floats over every desktop.

#include <QTimer>
#include <QWindow>

#include "controls/player_controls_model.h"
#include "foundation/localization.h"
#include "player/player_core.h"
#include "window/main_window_controller.h"
#include "window/window_pinning.h"
#include "window/x11_window_hints.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using Key = Preference::Key;

}  // namespace

// Merges the ordinary on-top choice and the enhanced pin into one window level and applies it to
// the live window. Requests change isOntop_ or isEnhancedPinned_ and then go through
// applyWindowPinning, which sets the stays-on-top flag first and the sticky state second. Full
// screen stops that path at the window itself, and suspendPinningForFullScreen clears the flag for
// it. After a desktop change the pin is applied at once and again 200 ms later.
void MainWindowController::setWindowFloatingOnTop(bool onTop, bool updateOnTopStatus) {
    // Full screen suspends floating; the request is not remembered either.
    if (!window_ || fsState_.isFullscreen()) return;
    // Without updateOnTopStatus the level holds only until the next
    // applyWindowPinning(std::nullopt), which goes back to the remembered isOntop_.
    if (updateOnTopStatus) {
        isOntop_ = onTop;
        player_.playback().setFlag("ontop", onTop, Level::debug);
    }
    applyWindowPinning(onTop);
}

// An empty ordinaryOnTop stands for the remembered isOntop_. The controls are refreshed before the
// full-screen check, so the buttons follow a changed pin even while the window itself is left
// alone.
void MainWindowController::applyWindowPinning(std::optional<bool> ordinaryOnTop) {
    updateLiquidControlsState();
    if (controlBar_) controlBar_->model().refreshStyledButtons();
    if (fsState_.isFullscreen() || !window_) return;
    const int level = WindowPinning::windowLevel(ordinaryOnTop.value_or(isOntop_),
                                                 isEnhancedPinned_, pinningSuspendedForFullScreen_);
    setFloating(level > WindowPinning::normalLevel);
    resetCollectionBehavior();
}

// X11 knows one level above ordinary windows: both on-top strengths use it.
// A widget given new flags makes its window-system window anew (a new id,
// unmapped and mapped again, its size hints lost); the window's own flags
// change the manager's state of the live window instead.
void MainWindowController::setFloating(bool floating) {
    Qt::WindowFlags flags = window_->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == floating) return;
    flags.setFlag(Qt::WindowStaysOnTopHint, floating);
    // On the widget this only records the flags; the live window learns of them through its
    // handle, which is null until the native window exists.
    window_->overrideWindowFlags(flags);
    if (QWindow* handle = window_->windowHandle()) handle->setFlags(flags);
}

void MainWindowController::resetCollectionBehavior() {
    if (fsState_.isFullscreen() || !window_) return;
    collectionBehavior_ = WindowPinning::windowCollectionBehavior(
        isEnhancedPinned_, Preference::boolValue(Key::useLegacyFullScreen),
        pinningSuspendedForFullScreen_);
    X11WindowHints::setSticky(*window_, collectionBehavior_ & WindowPinning::canJoinAllSpaces);
}

void MainWindowController::suspendPinningForFullScreen() {
    // Must come before resetCollectionBehavior, which reads it. While it is set,
    // orderEnhancedPinnedWindowOnActiveSpace does nothing either.
    pinningSuspendedForFullScreen_ = true;
    setFloating(false);
    resetCollectionBehavior();
}

void MainWindowController::toggleEnhancedPin() {
    isEnhancedPinned_ = !isEnhancedPinned_;
    const std::string text =
        isEnhancedPinned_
            ? Localization::string("osd.enhanced_ontop_on", "Always on Top Across Desktops: On")
            : Localization::string("osd.enhanced_ontop_off", "Always on Top Across Desktops: Off");
    displayOSD(OSDMessage::custom(text), true, std::nullopt, {}, {});
    if (!isEnhancedPinned_ && window_) window_->raise();
    if (!isEnhancedPinned_ && enhancedPinReorderRetry_) delete enhancedPinReorderRetry_.data();
    applyWindowPinning(std::nullopt);
}

void MainWindowController::reassertEnhancedPinAfterSpaceChange() {
    orderEnhancedPinnedWindowOnActiveSpace();
    // A second desktop change within the 200 ms replaces the waiting retry, so the delay counts
    // from the latest change.
    if (enhancedPinReorderRetry_) delete enhancedPinReorderRetry_.data();
    if (!window_) return;
    auto* retry = new QTimer(window_);
    enhancedPinReorderRetry_ = retry;
    retry->setSingleShot(true);
    QObject::connect(retry, &QTimer::timeout, window_, [this, retry] {
        orderEnhancedPinnedWindowOnActiveSpace();
        // The timer is still emitting its signal here, so it may only be deleted once control is
        // back in the event loop.
        retry->deleteLater();
    });
    retry->start(200);
}

void MainWindowController::orderEnhancedPinnedWindowOnActiveSpace() {
    if (!isEnhancedPinned_ || pinningSuspendedForFullScreen_ || fsState_.isFullscreen() ||
        !window_ || !window_->isVisible() || window_->isMinimized()) {
        return;
    }
    log("Bringing the pinned window to the front of the desktop", Level::debug);
    applyWindowPinning(std::nullopt);
    window_->raise();
}

bool MainWindowController::isFloating() const {
    return window_ && window_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace mirl
