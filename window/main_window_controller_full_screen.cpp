// Full screen, through the window system or the legacy frameless window,
// with black windows over the other screens when asked; the screens'
// coming and going while in it.

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "engine/ui/video_view.h"
#include "foundation/event_controller.h"
#include "foundation/notification_names.h"
#include "player/player_core.h"
#include "window/main_window_controller.h"
#include "window/screen_geometry.h"
#include "window/video_view_host.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using Key = Preference::Key;

}  // namespace

// The player hears of full screen only once a transition has settled: while the state is
// animating, or the player is not active, only fsState_ changes. Code that finishes a transition
// therefore passes the new state through here instead of writing fsState_ itself.
void MainWindowController::setFsState(FullScreenState state) {
    fsState_ = state;
    if (isActive(player_.info().state()) && !fsState_.isAnimating()) {
        player_.playback().setFlag("fullscreen", fsState_.isFullscreen(), Level::debug);
    }
}

// Legacy full screen runs from start to end within this call. The window system's way only starts
// here, and windowStateChanged completes it when Qt reports the change. A request made in between
// finds the state animating and is dropped.
void MainWindowController::toggleWindowFullScreen() {
    if (!window_) Logger::fatal("make sure the window exists before animating");
    switch (fsState_.stateCase()) {
        case FullScreenState::Case::animating:
            log(std::string(fsState_.legacy() ? "Mirl" : "The window system") + " is currently " +
                    (fsState_.toFullscreen() ? "entering" : "exiting") +
                    " full screen mode, ignoring request to toggle full screen mode",
                Level::debug);
            return;
        case FullScreenState::Case::windowed:
            if (Preference::boolValue(Key::useLegacyFullScreen)) {
                log("Will enter legacy full screen mode", Level::debug);
                legacyAnimateToFullscreen();
                return;
            }
            log("Requesting the window system enter full screen mode", Level::debug);
            // The state must be animating toward full screen before showFullScreen, since
            // windowStateChanged checks it and may be called while showFullScreen runs.
            windowWillEnterFullScreen(false);
            window_->showFullScreen();
            return;
        case FullScreenState::Case::fullscreen:
            if (fsState_.legacy()) {
                log("Will exit legacy full screen mode", Level::debug);
                legacyAnimateToWindowed(*fsState_.priorWindowedFrame());
                return;
            }
            log("Requesting the window system exit full screen mode", Level::debug);
            windowWillExitFullScreen();
            window_->showNormal();
            return;
    }
}

// Turns Qt's state changes into the did-enter and did-exit steps. Legacy mode is excluded from
// both because legacyAnimateToFullscreen and legacyAnimateToWindowed call those steps themselves.
void MainWindowController::windowStateChanged(Qt::WindowStates oldState) {
    if (!window_) return;
    const bool minimized = window_->isMinimized();
    // Minimizing or restoring ends the handling of this change, so a full screen window that is
    // minimized keeps its full screen state.
    if (minimized != oldState.testFlag(Qt::WindowMinimized)) {
        return minimized ? windowDidMiniaturize() : windowDidDeminiaturize();
    }
    const bool nowFullScreen = window_->isFullScreen();
    if (nowFullScreen && fsState_.toFullscreen() && !fsState_.legacy()) {
        windowDidEnterFullScreen();
    } else if (!nowFullScreen && (oldState & Qt::WindowFullScreen) && !fsState_.legacy() &&
               fsState_.stateCase() != FullScreenState::Case::windowed) {
        // Needs a window that was full screen before and a state not yet windowed, so unmaximizing
        // a plain window, or a second report after the exit is complete, does nothing.
        windowDidExitFullScreen();
    }
}

void MainWindowController::windowWillEnterFullScreen(bool legacy) {
    log("Entering full screen mode", Level::debug);
    if (viewHost_) viewHost_->displayActive();
    if (seekPreview_) seekPreview_->hide();
    suspendPinningForFullScreen();
    // The frame is read while the window still has its windowed geometry, and the way back
    // restores this value. Whatever resizes the window for full screen has to come after this
    // call.
    setFsState(FullScreenState::animating(true, legacy, ScreenGeometry::windowFrame(*window_)));
    showMenuBar(false);
}

void MainWindowController::windowDidEnterFullScreen() {
    log("Entered full screen mode", Level::debug);
    // Works on a copy because setFsState is what sends the fullscreen flag to the player;
    // finishing fsState_ in place would leave the flag unsent.
    FullScreenState state = fsState_;
    state.finishAnimating();
    setFsState(state);
    forceDraw("entered full screen mode", false);
    if (Preference::boolValue(Key::blackOutMonitor)) blackOutOtherMonitors();
    if (displayTimeAndBatteryInFullScreen()) startFadingAdditionalInfo();
    // windowWillEnterFullScreen switched the view host to active for the transition. A paused
    // player either resumes now or has the host put back to idle.
    if (player_.info().state() == PlayerState::paused) {
        if (Preference::boolValue(Key::playWhenEnteringFullScreen)) {
            player_.resume();
        } else if (viewHost_) {
            viewHost_->displayIdle();
        }
    }
    updateWindowParametersForPlayback(std::nullopt);
    updateAdditionalInfo();
    player_.events().emitEvent(EventController::Name::windowFullScreenChanged(), {true});
    updateOSCToolbarButtons();
    NotificationCenter::defaultCenter()->post(notification_names::mirlFullscreenChanged(), {},
                                              {{"enable", true}});
}

// Undoes windowWillEnterFullScreen. It builds a transition toward the window with the remembered
// frame and finishes it at once, so that setFsState reports the windowed state. Any state other
// than a non-legacy move to full screen is logged and left alone.
void MainWindowController::windowDidFailToEnterFullScreen() {
    log("The window system failed to enter full screen mode! Restoring previous windowed state",
        Level::warning);
    if (!(fsState_.toFullscreen() && !fsState_.legacy())) {
        log("Unable to restore windowed state: " + fsState_.description(), Level::error);
        return;
    }
    FullScreenState state =
        FullScreenState::animating(false, false, *fsState_.priorWindowedFrame());
    state.finishAnimating();
    setFsState(state);
    showMenuBar(true);
    pinningSuspendedForFullScreen_ = false;
    applyWindowPinning(std::nullopt);
    forceDraw("failed to enter full screen mode", false);
}

void MainWindowController::windowWillExitFullScreen() {
    log("Exiting full screen mode", Level::debug);
    if (viewHost_) viewHost_->displayActive();
    if (seekPreview_) seekPreview_->hide();
    stopFadingAdditionalInfo();
    FullScreenState state = fsState_;
    // The state turns to animating before the window changes, so setFsState holds back the
    // fullscreen flag until windowDidExitFullScreen.
    state.startAnimatingToWindow();
    setFsState(state);
}

// Ends an exit from either mode, and also one that nobody announced. Frame, menu bar and pinning
// are restored even when the player is not active; the interface, playback and notifications
// follow only for an active one.
void MainWindowController::windowDidExitFullScreen() {
    log("Exited full screen mode", Level::debug);
    if (fsState_.isFullscreen()) {
        log("The window system exited full screen mode without informing Mirl", Level::warning);
        // An unannounced exit skipped windowWillExitFullScreen, so the transition is made up here
        // to give finishAnimating one to finish.
        fsState_ = FullScreenState::animating(false, fsState_.legacy(),
                                              fsState_.priorWindowedFrame().value_or(CGRect()));
    }
    const auto prior = fsState_.priorWindowedFrame();
    FullScreenState state = fsState_;
    state.finishAnimating();
    setFsState(state);
    showMenuBar(true);
    if (prior && window_) {
        // The window system may still be restoring its own idea of the
        // frame; the remembered one (perhaps changed by a new video size
        // meanwhile) wins.
        setWindowFrame(*prior);
        QTimer::singleShot(0, window_, [this, frame = *prior] {
            // By the time this runs the user may have asked for full screen again; the check keeps
            // the old frame from being forced on that window. With window_ as context the call is
            // dropped if the window is gone.
            if (fsState_.stateCase() == FullScreenState::Case::windowed) setWindowFrame(frame);
        });
    }
    if (Preference::boolValue(Key::blackOutMonitor)) removeBlackWindow();
    if (player_.info().state() == PlayerState::paused && viewHost_) viewHost_->displayIdle();
    pinningSuspendedForFullScreen_ = false;
    applyWindowPinning(std::nullopt);
    if (!isActive(player_.info().state())) return;
    showUI();
    updateTimer();
    forceDraw("exited full screen mode", false);
    if (Preference::boolValue(Key::pauseWhenLeavingFullScreen) &&
        player_.info().state() == PlayerState::playing) {
        player_.pause();
    }
    updateWindowParametersForPlayback(std::nullopt);
    player_.events().emitEvent(EventController::Name::windowFullScreenChanged(), {false});
    updateOSCToolbarButtons();
    NotificationCenter::defaultCenter()->post(notification_names::mirlFullscreenChanged(), {},
                                              {{"enable", false}});
}

// Mirrors windowDidFailToEnterFullScreen: a finished transition toward full screen is rebuilt,
// with the remembered frame kept for the next exit. The fading of the additional info, stopped by
// windowWillExitFullScreen, starts again where it is to be shown.
void MainWindowController::windowDidFailToExitFullScreen() {
    log("The window system failed to exit full screen mode! Restoring full screen state",
        Level::error);
    if (!(fsState_.isAnimating() && !fsState_.toFullscreen() && !fsState_.legacy())) {
        log("Unable to restore full screen state: " + fsState_.description(), Level::error);
        return;
    }
    FullScreenState state = FullScreenState::animating(true, false, *fsState_.priorWindowedFrame());
    state.finishAnimating();
    setFsState(state);
    showMenuBar(false);
    pinningSuspendedForFullScreen_ = true;
    if (displayTimeAndBatteryInFullScreen()) startFadingAdditionalInfo();
    updateAdditionalInfo();
    forceDraw("failed to exit full screen mode", false);
}

void MainWindowController::legacyAnimateToFullscreen() {
    if (!window_) Logger::fatal("make sure the window exists before animating");
    // Comes first because it records the windowed frame, which the new geometry would overwrite.
    windowWillEnterFullScreen(true);
    window_->setWindowFlag(Qt::FramelessWindowHint, true);
    window_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFrameForLegacyFullScreen();
    // Changing window flags hides a visible Qt widget, so it has to be shown again; the geometry
    // is set beforehand so that it reappears at full size.
    window_->show();
    windowDidEnterFullScreen();
}

void MainWindowController::setWindowFrameForLegacyFullScreen() {
    if (!window_) return;
    if (QScreen* screen = ScreenGeometry::defaultScreen(*window_)) {
        // geometry() is the whole screen, panels included, where availableGeometry() would leave
        // them out.
        window_->setGeometry(screen->geometry());
    }
}

void MainWindowController::legacyAnimateToWindowed(const CGRect& priorFrame) {
    if (!window_) Logger::fatal("make sure the window exists before animating");
    windowWillExitFullScreen();
    window_->setWindowFlag(Qt::FramelessWindowHint, false);
    setWindowFrame(priorFrame);
    window_->show();
    windowDidExitFullScreen();
}

void MainWindowController::blackOutOtherMonitors() {
    // Clearing first makes a repeated call replace the black windows instead of stacking new ones.
    // Without a window, own is null and every screen gets one.
    removeBlackWindow();
    QScreen* own = window_ ? window_->screen() : nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen == own) continue;
        auto* black =
            new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                     Qt::WindowDoesNotAcceptFocus);
        black->setAttribute(Qt::WA_ShowWithoutActivating);
        black->setAttribute(Qt::WA_DeleteOnClose);
        black->setAutoFillBackground(true);
        QPalette palette = black->palette();
        palette.setColor(QPalette::Window, Qt::black);
        black->setPalette(palette);
        black->setScreen(screen);
        black->setGeometry(screen->geometry());
        black->show();
        blackWindows_.emplace_back(black);
    }
}

void MainWindowController::removeBlackWindow() {
    // Deleted from the event loop: the window system may still have events
    // of a window just shown (its activation) on their way.
    for (const QPointer<QWidget>& black : blackWindows_) {
        // A black window that was closed has deleted itself (WA_DeleteOnClose), which leaves a
        // null pointer here.
        if (!black) continue;
        black->hide();
        black->deleteLater();
    }
    blackWindows_.clear();
}

void MainWindowController::watchScreens() {
    if (screensWatched_) return;
    screensWatched_ = true;
    auto* app = qGuiApp;
    QObject::connect(app, &QGuiApplication::screenAdded, window_, [this] { screensChanged(); });
    QObject::connect(app, &QGuiApplication::screenRemoved, window_, [this] {
        // Qt still lists the screen while it announces its removal.
        QTimer::singleShot(0, window_, [this] { screensChanged(); });
    });
}

// Acts only when the number of screens differs from the last one seen. With two screens cached and
// one unplugged, count is 1: the black windows are rebuilt for the screens left and a legacy
// window is fitted to its screen. The count is stored in windowed mode too, so the next comparison
// starts from the present number.
void MainWindowController::screensChanged() {
    const int count = static_cast<int>(QGuiApplication::screens().size());
    const bool changed = count != cachedScreenCount_;
    if (fsState_.isFullscreen() && changed && Preference::boolValue(Key::blackOutMonitor)) {
        removeBlackWindow();
        blackOutOtherMonitors();
    }
    cachedScreenCount_ = count;
    if (changed && fsState_.isFullscreen() && fsState_.legacy()) {
        setWindowFrameForLegacyFullScreen();
    }
}

}  // namespace mirl
