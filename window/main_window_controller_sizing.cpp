// Sizing and placing the window for each video, the window-size menu
// items, and the window events the player hears of (resized, moved,
// another screen, activation, minimised).

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <utility>

#include "engine/player_render_surface.h"
#include "engine/ui/video_view.h"
#include "foundation/event_controller.h"
#include "foundation/notification_names.h"
#include "player/player_core.h"
#include "player/player_shell.h"
#include "window/main_window_controller.h"
#include "window/screen_geometry.h"
#include "window/window_sizing.h"
#include "window/x11_window_hints.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using Key = Preference::Key;

// Works out the main window's frame for each video and menu command, and tells the player of the
// window's changes. handleVideoSizeChange gathers sizes, preferences and screen into one record,
// lets WindowSizing decide, and applies the result through setWindowFrame or, in full screen,
// stores it for the return. setWindowFrame also renews the aspect hint, so aspectRatio_ has to be
// set before it. isProgrammaticVideoSizeResize_ marks the window's own placements so that the
// event handlers do not report them as the user's.
WindowSizing::FrameInsets frameInsets(const QWidget& window) {
    const QMargins margins = ScreenGeometry::frameMargins(window);
    return {margins.left(), margins.right(), margins.top(), margins.bottom()};
}

std::string sizeText(CGSize size) {
    return "(" + std::to_string(size.width) + ", " + std::to_string(size.height) + ")";
}

}  // namespace

// With physical resolution on, one video pixel takes one screen pixel: at a device ratio of 2,
// 1920x1080 becomes 960x540 points. Otherwise the video's size is used as points unchanged.
CGSize MainWindowController::videoSizeInPoints(CGSize videoSize, const QScreen& screen) const {
    const double ratio = screen.devicePixelRatio();
    if (!Preference::boolValue(Key::usePhysicalResolution) || ratio <= 0) return videoSize;
    return videoSize.multiply(1 / ratio);
}

void MainWindowController::setWindowFrame(const CGRect& frame) {
    if (!window_) return;
    // Remembers the frame borders assumed for this placement; keepFrameOnScreen later compares
    // them with the real ones.
    placedWithInsets_ = frameInsets(*window_);
    ScreenGeometry::setWindowFrame(*window_, frame);
    applyAspectRatioHint();
}

// A manager that does not say before the window shows how large its frame
// will be says it once it frames the window.
void MainWindowController::keepFrameOnScreen() {
    // Only a visible, ordinary window is corrected; maximised and full-screen windows have their
    // place from elsewhere.
    if (!window_ || !window_->isVisible() || window_->isMaximized() ||
        fsState_.stateCase() != FullScreenState::Case::windowed) {
        return;
    }
    QScreen* screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const auto kept = WindowSizing::frameKeptOnScreen(
        ScreenGeometry::windowFrame(*window_), ScreenGeometry::visibleFrame(*screen, *window_),
        placedWithInsets_, frameInsets(*window_));
    if (!kept) return;
    log("Constrained window frame to be in screen: " + kept->description(), Level::debug);
    // While this is set, windowDidResize stops after laying out the controls and windowDidMove
    // returns at once, so no event goes out for the correction.
    isProgrammaticVideoSizeResize_ = true;
    setWindowFrame(*kept);
    isProgrammaticVideoSizeResize_ = false;
    updateWindowParametersForPlayback(*kept);
}

// Full screen takes the screen's shape.
void MainWindowController::applyAspectRatioHint() {
    if (!window_ || !aspectRatio_ || fsState_.stateCase() != FullScreenState::Case::windowed) {
        return;
    }
    X11WindowHints::setAspectRatio(*window_, static_cast<int>(aspectRatio_->first),
                                   static_cast<int>(aspectRatio_->second),
                                   ScreenGeometry::menuBarHeight(*window_));
}

// Turns the player's geometry setting into a frame. A null screen means the window's default one.
// The result is empty without a window, a geometry or a screen, and also when the numbers are too
// large. The geometry is asked for until there is one and then kept.
std::optional<CGRect> MainWindowController::windowFrameFromGeometry(std::optional<CGSize> newSize,
                                                                    QScreen* screen) {
    if (!window_) return std::nullopt;
    if (!cachedGeometry_) cachedGeometry_ = player_.getGeometry();
    if (!cachedGeometry_) return std::nullopt;
    if (!screen) screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return std::nullopt;
    const auto frame =
        WindowSizing::frameFromGeometry(*cachedGeometry_, ScreenGeometry::windowFrame(*window_),
                                        newSize, ScreenGeometry::visibleFrame(*screen, *window_));
    if (!frame) log("Ignoring a window geometry whose numbers are too large", Level::warning);
    return frame;
}

// A visible window stays on its own screen. Otherwise the stored last position decides, and a
// missing, unreadable or off-screen position leads to the default screen.
QScreen* MainWindowController::determineScreenToUse() {
    if (window_ && window_->isVisible() && window_->screen()) {
        log("Window is currently showing screen " + window_->screen()->name().toStdString(),
            Level::debug);
        return window_->screen();
    }
    QScreen* fallback =
        window_ ? ScreenGeometry::defaultScreen(*window_) : QGuiApplication::primaryScreen();
    const auto stored = Preference::string(lastPositionKey);
    if (!stored) {
        log("MainWindowLastPosition not found, using default screen", Level::debug);
        return fallback;
    }
    const auto rect = WindowSizing::parseRectString(*stored);
    if (!rect) {
        log("MainWindowLastPosition " + *stored + " is not a frame, using default screen",
            Level::warning);
        return fallback;
    }
    const std::string point =
        "(" + std::to_string(rect->origin.x) + ", " + std::to_string(rect->origin.y) + ")";
    // Only the stored frame's origin is looked up, so a frame that lay across two screens goes to
    // the one holding its origin.
    const auto index = WindowSizing::screenContaining(ScreenGeometry::screenFrames(), rect->origin);
    if (!index) {
        log("MainWindowLastPosition " + point + " is not within any screens, using default screen",
            Level::debug);
        return fallback;
    }
    log("MainWindowLastPosition " + point + " matched", Level::debug);
    // Relies on screenFrames() listing the screens in the same order as
    // QGuiApplication::screens(), since the index comes from the one and is used in the other.
    return QGuiApplication::screens().at(static_cast<qsizetype>(*index));
}

void MainWindowController::handleVideoSizeChange() {
    if (!window_) return;
    PlaybackInfo& info = player_.info();
    // Only a newly started file may go to the screen of the stored position; a later size change
    // keeps to the window's own screen.
    QScreen* screen =
        info.justStartedFile ? determineScreenToUse() : ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const auto [width, height] = player_.videoSizeForDisplay();
    if (width <= 0 || height <= 0) {
        log("Ignoring a video size of " + std::to_string(width) + "x" + std::to_string(height),
            Level::warning);
        return;
    }
    // Stored before the window is placed because applyAspectRatioHint, called from setWindowFrame,
    // reads it.
    aspectRatio_ = {width, height};
    WindowSizing::VideoSizeChange change;
    change.videoSize = {static_cast<double>(width), static_cast<double>(height)};
    change.videoSizeInPoints = videoSizeInPoints(change.videoSize, *screen);
    change.usePhysicalResolution = Preference::boolValue(Key::usePhysicalResolution);
    change.justStartedFile = info.justStartedFile;
    change.justOpenedFile = info.justOpenedFile;
    change.shouldApplyInitialWindowSize = shouldApplyInitialWindowSize_;
    change.timing = Preference::enumValue<Preference::ResizeWindowTiming>(Key::resizeWindowTiming);
    change.option = Preference::enumValue<Preference::ResizeWindowOption>(Key::resizeWindowOption);
    change.visibleFrame = ScreenGeometry::visibleFrame(*screen, *window_);
    change.windowFrame = ScreenGeometry::windowFrame(*window_);
    // In full screen the window's present frame is the screen's, so the size is reckoned from the
    // frame it had before.
    change.referenceFrame = fsState_.priorWindowedFrame().value_or(change.windowFrame);
    if (!cachedGeometry_) cachedGeometry_ = player_.getGeometry();
    change.geometry = cachedGeometry_;
    const auto decision = WindowSizing::decideVideoSizeChange(change);
    for (const std::string& line : decision.logLines) log(line, Level::debug);
    // Good for one size change: the decision above has already used it, and later changes are
    // judged without it.
    shouldApplyInitialWindowSize_ = false;

    CGRect reported = decision.frame;
    if (fsState_.isFullscreen()) {
        log("In full screen mode, setting prior window frame", Level::debug);
        // The window is left alone for now; this frame is what it will have after full screen. It
        // is also the one reported below, without being fitted to the screen.
        fsState_.setPriorWindowedFrame(decision.frame);
    } else {
        reported = decision.frame.constrain(change.visibleFrame);
        if (reported != decision.frame) {
            log("Constrained window frame to be in screen: " + reported.description(),
                Level::debug);
        }
        log("Setting window frame to: " + reported.description(), Level::debug);
        // The window system moves the window in one step; there is no
        // animation to wait for.
        isProgrammaticVideoSizeResize_ = true;
        setWindowFrame(reported);
        isProgrammaticVideoSizeResize_ = false;
        updateWindowParametersForPlayback(reported);
    }
    // Thumbnails are requested on the first size change only; further changes find isVideoLoaded_
    // already set.
    if (!isVideoLoaded_) {
        player_.generateThumbnails();
        isVideoLoaded_ = true;
    }
    // The engine knows a file's size before it plays it, so the player's
    // own check (playing at the size change) never sees the state it asks
    // for: the window looks again at the file's first turn of the play
    // button.
    fullScreenOnFirstPlay_ = info.state() == PlayerState::loaded;
    player_.events().emitEvent(EventController::Name::windowSizeAdjusted(), {reported});
}

// Tells the player which scale the window now has. Callers that have just placed the window pass
// the frame, whose width is used in place of the widget's. Nothing is sent before the video's
// width is known.
void MainWindowController::updateWindowParametersForPlayback(std::optional<CGRect> frame) {
    if (!window_ || !player_.info().videoWidth) return;
    const double frameWidth = frame ? frame->size.width : window_->width();
    const auto scale = WindowSizing::windowScale(frameWidth, *player_.info().videoWidth);
    if (!scale) return;
    player_.info().cachedWindowScale = *scale;
    player_.playback().setDouble("window-scale", *scale, Level::debug);
}

// Acts only in the windowed state, not during a full-screen transition either. The frame is not
// marked as programmatic, so the resize that follows is handled like one made by the user.
void MainWindowController::setWindowScale(double scale) {
    if (!window_ || fsState_.stateCase() != FullScreenState::Case::windowed) return;
    QScreen* screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const auto [width, height] = player_.videoSizeForDisplay();
    const CGSize video =
        videoSizeInPoints({static_cast<double>(width), static_cast<double>(height)}, *screen);
    const CGRect frame =
        WindowSizing::frameForScale(ScreenGeometry::windowFrame(*window_), video, scale,
                                    ScreenGeometry::visibleFrame(*screen, *window_));
    setWindowFrame(frame);
    log("Window scale changed to " + sizeText(frame.size), Level::debug);
}

void MainWindowController::addSizingCommands() {
    using Size = menu_tag::WindowSize;
    for (const auto& [word, size] :
         {std::pair{"bigger-window", Size::bigger}, std::pair{"smaller-window", Size::smaller},
          std::pair{"fit-to-screen", Size::fitToScreen}}) {
        // The handler outlives the loop, so it keeps its own copy of the size.
        commandHandlers_.add(word, [this, size = size] {
            menuChangeWindowSize(size);
            return true;
        });
    }
}

void MainWindowController::menuChangeWindowSize(menu_tag::WindowSize size) {
    if (!window_ || fsState_.isFullscreen()) return;
    QScreen* screen = ScreenGeometry::defaultScreen(*window_);
    if (!screen) return;
    const CGRect visible = ScreenGeometry::visibleFrame(*screen, *window_);
    const CGRect frame = ScreenGeometry::windowFrame(*window_);
    using Size = menu_tag::WindowSize;
    switch (size) {
        case Size::half:
            return setWindowScale(0.5);
        case Size::normal:
            return setWindowScale(1);
        case Size::doubleSize:
            return setWindowScale(2);
        case Size::fitToScreen: {
            const CGSize size = visible.size.shrink(frame.size);
            // Centres the present frame first: one 1000 wide on a visible area 1920 wide starting
            // at 0 gets x 460. The resize below then works around that centre.
            const CGRect centred(visible.origin.x + (visible.size.width - frame.size.width) / 2,
                                 visible.origin.y + (visible.size.height - frame.size.height) / 2,
                                 frame.size.width, frame.size.height);
            return setWindowFrame(centred.centeredResize(size));
        }
        case Size::smaller:
        case Size::bigger: {
            // Each step changes the width by 25 and derives the height from the frame's aspect:
            // 800x450 grows to 825 by about 464. The minimum size is then enforced in the same
            // shape.
            const double width = frame.size.width + (size == Size::bigger ? 25 : -25);
            const CGSize size =
                minSize.satisfyMinSizeWithSameAspectRatio({width, width / frame.size.aspect()});
            return setWindowFrame(frame.centeredResize(size));
        }
        case Size::normalInPixels:
        default:
            return;
    }
}

// The bar's width and the overlays follow every resize, including the window's own placements.
// Only what comes after them, redrawing and reporting, is skipped for those.
void MainWindowController::windowDidResize() {
    if (controlBar_) controlBar_->updateBarWidth(window_->width());
    layOutOverlays();
    if (isProgrammaticVideoSizeResize_ || !window_) return;
    // True means the window was just given another size; that resize brings its own event, which
    // does the remaining work.
    if (keepAspectAtMinimumSize()) return;
    // A full-screen transition always forces a draw. Outside one, it is left out while the render
    // surface is in a live resize.
    if (fsState_.isAnimating()) {
        forceDraw("window resized during animated enter or exit full screen", false);
    } else if (view_ && !view_->renderSurface()->inLiveResize()) {
        forceDraw("window resized", false);
    }
    // With the hosted bar the player hears of no resize.
    if (controlBar_) return updateLiquidControlsState();
    player_.events().emitEvent(EventController::Name::windowResized(),
                               {ScreenGeometry::windowFrame(*window_)});
}

// A window dragged down to its minimum keeps the video's shape: the
// smallest size of that shape that still covers the minimum. Larger sizes
// are the window manager's to keep in shape through the aspect hint.
bool MainWindowController::keepAspectAtMinimumSize() {
    if (fsState_.stateCase() != FullScreenState::Case::windowed) return false;
    // These sizes belong to the window manager, and correcting them here would work against it.
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return false;
    const CGSize current{static_cast<double>(window_->width()),
                         static_cast<double>(window_->height())};
    std::optional<CGSize> aspect;
    if (aspectRatio_) {
        aspect = CGSize{static_cast<double>(aspectRatio_->first),
                        static_cast<double>(aspectRatio_->second)};
    }
    const CGSize wanted = WindowSizing::sizeForProposedResize(current, aspect);
    // The widget's size is in whole numbers, so the wanted size is rounded before the comparison;
    // a fraction left in would never match.
    const QSize size(static_cast<int>(std::round(wanted.width)),
                     static_cast<int>(std::round(wanted.height)));
    // This ends the correction: the event caused by the resize below arrives here again and stops
    // once the size already fits.
    if (size == window_->size()) return false;
    log("Keeping the video's shape at the minimum window size: " + std::to_string(size.width()) +
            "x" + std::to_string(size.height()),
        Level::debug);
    window_->resize(size);
    return true;
}

void MainWindowController::windowDidMove() {
    if (isProgrammaticVideoSizeResize_ || !window_) return;
    player_.events().emitEvent(EventController::Name::windowMoved(),
                               {ScreenGeometry::windowFrame(*window_)});
}

void MainWindowController::windowDidChangeScreen() {
    player_.events().emitEvent(EventController::Name::windowScreenChanged());
}

// Handles both gaining and losing activation. The pause on losing it and the resume on regaining
// it are paired through isPausedDueToInactive_, so a video the user paused is not started by
// coming back.
void MainWindowController::windowActivationChanged(bool active) {
    if (active) {
        PlayerCore::setLastActive(player_);
        // The media controls move to this window's file.
        PlayerCore::shell().updateNowPlayingInfo(true);
        NotificationCenter::defaultCenter()->post(notification_names::mirlMainWindowChanged(),
                                                  true);
        // Other monitors are blacked out only while in full screen, whereas losing activation
        // removes the black windows whatever the window's state.
        if (fsState_.isFullscreen() && Preference::boolValue(Key::blackOutMonitor)) {
            blackOutOtherMonitors();
        }
        player_.events().emitEvent(EventController::Name::windowMainStatusChanged(), {true});
        if (Preference::boolValue(Key::pauseWhenInactive) && isPausedDueToInactive_) {
            player_.resume();
            isPausedDueToInactive_ = false;
        }
        return;
    }
    NotificationCenter::defaultCenter()->post(notification_names::mirlMainWindowChanged(), false);
    if (Preference::boolValue(Key::blackOutMonitor)) removeBlackWindow();
    player_.events().emitEvent(EventController::Name::windowMainStatusChanged(), {false});
    // Only a playing video is paused and marked; for one already paused the flag stays as it was,
    // and activation has nothing to resume.
    if (Preference::boolValue(Key::pauseWhenInactive) &&
        player_.info().state() == PlayerState::playing) {
        player_.pause();
        isPausedDueToInactive_ = true;
    }
}

void MainWindowController::windowDidMiniaturize() {
    if (Preference::boolValue(Key::pauseWhenMinimized) &&
        player_.info().state() == PlayerState::playing) {
        // A flag of its own, apart from the one for inactivity, so that windowActivationChanged
        // neither reads nor clears it.
        isPausedDueToMiniaturization_ = true;
        player_.pause();
    }
    player_.events().emitEvent(EventController::Name::windowMiniaturized());
}

}  // namespace mirl
