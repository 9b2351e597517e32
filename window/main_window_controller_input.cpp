// The pointer, the wheel and the pinch: clicks and drags on the video, the
// seek preview over the bar, scrolling by the scroll actions, and pinching
// the window's size or full screen.

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cmath>

#include "controls/control_bar_layout.h"
#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/seek_slider_view.h"
#include "engine/player_render_surface.h"
#include "engine/ui/qt_subtitle_overlay.h"
#include "engine/ui/video_view.h"
#include "foundation/event_controller.h"
#include "player/player_core.h"
#include "subtitles/ui/external_subtitle_overlay.h"
#include "window/main_window_controller.h"
#include "window/screen_geometry.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using Key = Preference::Key;

// Seconds per scroll unit by amount, trackpad and wheel; the volume factor
// (trackpad only) and the relative speed factor. Index 0 gives 0.
constexpr std::array<double, 5> kSeekTrackpad = {0, 0.05, 0.1, 0.25, 0.5};
// With amount 3, a vertical notch, which counts 2, seeks 2 * 2 = 4 seconds.
constexpr std::array<double, 5> kSeekWheel = {0, 0.5, 1, 2, 4};
constexpr std::array<double, 5> kVolumeTrackpad = {0, 0.25, 0.5, 0.75, 1.0};
constexpr std::array<double, 5> kSpeed = {0, 0.001, 0.002, 0.005, 0.01};

// An amount outside the tables' range takes the nearest entry.
double factor(const std::array<double, 5>& table, std::int64_t amount) {
    // A stored amount of 7 reads entry 4 and -1 reads entry 0, so an odd preference cannot index
    // past the table.
    return table[static_cast<std::size_t>(std::clamp<std::int64_t>(amount, 0, 4))];
}

// Whether the point of the window lies on the view, which is shown.
bool liesOn(const QWidget* view, const QWidget& window, QPoint positionInWindow) {
    // A null view counts as not hit, so callers pass pointers unchecked. The view must be a
    // descendant of the window, as mapFrom requires.
    return view && view->isVisible() &&
           view->rect().contains(view->mapFrom(&window, positionInWindow));
}

// The axis a scroll moves along: that of the larger of its deltas; none when
// it moves along neither.
std::optional<Qt::Orientation> scrollAxis(QPoint delta) {
    if (delta.isNull()) return std::nullopt;
    // A tie goes to the horizontal axis: (5, -5) is horizontal, (4, -5) vertical.
    return std::abs(delta.x()) >= std::abs(delta.y()) ? Qt::Horizontal : Qt::Vertical;
}

}  // namespace

// Translates a window position into the coordinates of the widget that holds the subtitle view.
// Both out parameters are written only when the result is not null, so callers test the result
// before using them.
ExternalSubtitleOverlay* MainWindowController::subtitleOverlayAt(QPointF positionInWindow,
                                                                 QPointF& inContainer,
                                                                 QRectF& containerBounds) const {
    if (!subtitleOverlay_ || !window_) return nullptr;
    ExternalSubtitleOverlay& overlay = subtitleOverlay_->overlay();
    const QWidget* container = overlay.view() ? overlay.view()->parentWidget() : nullptr;
    if (!container) return nullptr;
    inContainer = container->mapFrom(window_.data(), positionInWindow);
    containerBounds = QRectF(container->rect());
    return &overlay;
}

void MainWindowController::mouseDown(QMouseEvent& event) {
    if (animationState_ == UIAnimationState::hidden && window_) window_->unsetCursor();
    if (event.button() != Qt::LeftButton) return;
    log("MainWindow mouseDown @ (" + std::to_string(event.position().x()) + ", " +
            std::to_string(event.position().y()) + ")",
        Level::verbose);
    // Starts a left press afresh. If the release that ends a drag never arrived, clearing the flag
    // here keeps that drag from eating the next click.
    isDragging_ = false;
    QPointF point;
    QRectF bounds;
    if (ExternalSubtitleOverlay* overlay = subtitleOverlayAt(event.position(), point, bounds);
        overlay && overlay->handleMouseDown(point, bounds)) {
        isDraggingSubtitle_ = true;
        mousePosRelatedToWindow_.reset();
        return;
    }
    mousePosRelatedToWindow_ = event.position().toPoint();
}

// A subtitle drag comes before all else and works in full screen as well; moving the window needs
// a state other than full screen and a press remembered by mouseDown.
void MainWindowController::mouseDragged(QMouseEvent& event) {
    if (isDraggingSubtitle_) {
        QPointF point;
        QRectF bounds;
        if (ExternalSubtitleOverlay* overlay = subtitleOverlayAt(event.position(), point, bounds)) {
            overlay->handleMouseDragged(point, bounds);
        }
        return;
    }
    if (fsState_.isFullscreen() || !mousePosRelatedToWindow_ || !window_) return;
    if (!isDragging_) {
        const QPoint moved = event.position().toPoint() - *mousePosRelatedToWindow_;
        // Small movements stay a click: (2, 2) is about 2.8 and is ignored, (3, 1) is about 3.2
        // and starts the drag.
        if (std::hypot(moved.x(), moved.y()) <= 3) return;
        log("MainWindow mouseDrag: minimum dragging distance was met", Level::verbose);
        isDragging_ = true;
        // From here the window system moves the window, so this is asked once per press;
        // isDragging_, set just above, blocks repeats and tells mouseUp that this was no click.
        if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
    }
}

bool MainWindowController::isOverControls(QPoint positionInWindow) const {
    if (!controlBar_ || !window_) return false;
    for (const QWidget* view : {controlBar_->controlsView(), controlBar_->titleBarView()}) {
        if (liesOn(view, *window_, positionInWindow)) return true;
    }
    return false;
}

// Sorts a release by exclusion: the end of a subtitle drag, releases over the controls, the other
// buttons' actions, the end of a window drag, then the side bar. Only what is left is a click on
// the video.
void MainWindowController::mouseUp(QMouseEvent& event, int clickCount) {
    mousePosRelatedToWindow_.reset();
    // The subtitle's drag ends here, and it was no click on the video.
    if (isDraggingSubtitle_ && event.button() == Qt::LeftButton) {
        isDraggingSubtitle_ = false;
        if (subtitleOverlay_) subtitleOverlay_->overlay().handleMouseUp();
        return;
    }
    if (event.button() != Qt::LeftButton && isOverControls(event.position().toPoint())) return;
    if (event.button() == Qt::RightButton) {
        return performMouseAction(
            Preference::enumValue<Preference::MouseClickAction>(Key::rightClickAction));
    }
    if (event.button() == Qt::MiddleButton) {
        return performMouseAction(
            Preference::enumValue<Preference::MouseClickAction>(Key::middleClickAction));
    }
    if (event.button() != Qt::LeftButton) return;
    if (isOverControls(event.position().toPoint())) {
        isDragging_ = false;
        return;
    }
    if (isDragging_) {
        isDragging_ = false;
        return;
    }
    // A click on the video while the side bar is open only closes it.
    if (clickCount <= 1 && sideBarStatus_ != SideBarViewType::hidden) return hideSideBar(true);
    const auto single = inputPreferences_.singleClickAction();
    const auto twice = inputPreferences_.doubleClickAction();
    if (clickCount == 1) {
        // Without a double-click action there is nothing to wait for, so the single click acts at
        // once.
        if (twice == Preference::MouseClickAction::none) return performMouseAction(single);
        // Otherwise the single action is held back for the double-click interval; a second click
        // in that time deletes the timer and runs the double action alone. A timer left from an
        // earlier click is replaced.
        if (singleClickTimer_) delete singleClickTimer_.data();
        singleClickTimer_ = new QTimer(window_);
        singleClickTimer_->setSingleShot(true);
        // Counts crossings from this click on: leaving and returning makes 2, which the timer's
        // handler checks.
        mouseExitEnterCount_ = 0;
        QObject::connect(singleClickTimer_, &QTimer::timeout, window_, [this, single] {
            // The pointer left and came back meanwhile: the click was not
            // meant to hide the controls.
            if (mouseExitEnterCount_ >= 2 && single == Preference::MouseClickAction::hideOSC)
                return;
            performMouseAction(single);
        });
        singleClickTimer_->start(QApplication::doubleClickInterval());
    } else if (clickCount == 2) {
        if (singleClickTimer_) delete singleClickTimer_.data();
        performMouseAction(twice);
    }
}

void MainWindowController::performMouseAction(Preference::MouseClickAction action) {
    switch (action) {
        case Preference::MouseClickAction::none:
            return;
        case Preference::MouseClickAction::fullscreen:
            return toggleWindowFullScreen();
        case Preference::MouseClickAction::pause:
            return player_.togglePause();
        case Preference::MouseClickAction::hideOSC:
            return hideUIAndCursor();
        case Preference::MouseClickAction::abLoop:
            return player_.abLoop();
        case Preference::MouseClickAction::resetSpeed:
            return player_.setSpeed(1);
    }
}

void MainWindowController::mouseMoved(QMouseEvent& event) {
    if (window_) window_->unsetCursor();
    // Judged on the controls' state before showUI is called: while they are hidden the preview
    // stays hidden too, and the movement first brings the controls back.
    refreshSeekTimeAndThumbnail(event.position().toPoint(), event.buttons());
    // A pointer already inside when the window appeared never entered it.
    isMouseInWindow_ = true;
    showUI();
    updateTimer();
}

void MainWindowController::mouseEntered() {
    ++mouseExitEnterCount_;
    isMouseInWindow_ = true;
    showUI();
    updateTimer();
}

void MainWindowController::mouseExited() {
    ++mouseExitEnterCount_;
    if (seekPreview_) seekPreview_->hide();
    isMouseInWindow_ = false;
    // Stops a trackpad's glide from seeking or changing the volume once the pointer is outside;
    // scrollWheel reads this flag.
    isMomentumScrollingAllowed_ = false;
    destroyTimer();
    hideUI(false);
}

QWidget* MainWindowController::seekBar() const {
    const auto* controls =
        controlBar_ ? static_cast<const PlayerControlsView*>(controlBar_->controlsView()) : nullptr;
    return controls ? controls->seekBar() : nullptr;
}

// Over the message panel or the side bar the pointer is not on the bar, even
// where they cover it.
void MainWindowController::refreshSeekTimeAndThumbnail(QPoint positionInWindow,
                                                       Qt::MouseButtons buttons) {
    if (!seekPreview_ || !window_ || !videoArea_) return;
    const auto covers = [&](const QWidget* view) {
        return liesOn(view, *window_, positionInWindow);
    };
    QWidget* bar = seekBar();
    // No button may be held, and the controls must be showing and not on their way out. covers()
    // is false for a null view, so past the next return bar is not null.
    const bool inSlider = buttons == Qt::NoButton && animationState_ != UIAnimationState::hidden &&
                          animationState_ != UIAnimationState::willHide && covers(bar);
    if (!inSlider || covers(osd_) || covers(sideBar_)) return seekPreview_->hide();
    // The floating bar rests along the bottom too.
    const auto position = controlBar_ && controlBar_->position() == Preference::OSCPosition::top
                              ? Preference::OSCPosition::top
                              : Preference::OSCPosition::bottom;
    seekPreview_->show(player_, *bar, videoArea_->mapFrom(window_, positionInWindow), position);
}

// Names the action for a scroll over the seek bar or the volume button, where the scroll action
// preferences do not apply. When scrolling there is switched off the result is empty, and
// scrollWheel then ignores the event if it lies over the controls.
std::optional<Preference::ScrollAction> MainWindowController::scrollOverride(QPoint at) {
    if (!controlBar_ || !window_) return std::nullopt;
    const PlayerControlsModel& model = controlBar_->model();
    if (model.canSeek() && liesOn(seekBar(), *window_, at)) {
        if (Preference::boolValue(Key::disablePlaySliderScrolling)) return std::nullopt;
        return Preference::ScrollAction::seek;
    }
    const auto* controls = static_cast<const PlayerControlsView*>(controlBar_->controlsView());
    const QWidget* volume =
        controls ? controls->button(ControlBarLayout::Control::volume) : nullptr;
    if (model.hasAudio() && liesOn(volume, *window_, at)) {
        if (Preference::boolValue(Key::disableVolumeSliderScrolling)) return std::nullopt;
        return Preference::ScrollAction::volume;
    }
    return std::nullopt;
}

// A gesture (a trackpad's scroll from its start to its end) keeps the axis
// its first movement took; a wheel step without phases is a gesture of its
// own.
void MainWindowController::scrollWheel(QWheelEvent& event) {
    using Action = Preference::ScrollAction;
    // The event goes through fixed stages: whether it counts at all, the gesture's axis, the
    // action, the pause and resume around a seek, and last the signed distance. Resuming comes
    // ahead of the distance because an end event without movement must still resume the player.
    const QPoint at = event.position().toPoint();
    const std::optional<Action> override = scrollOverride(at);
    if (!override && isOverControls(at)) return;

    const Qt::ScrollPhase phase = event.phase();
    // The glide after a gesture moves only while the pointer stays inside.
    if (!isMomentumScrollingAllowed_ && phase == Qt::ScrollMomentum) return;
    // The end of a gesture lets the glide through, and later events renew that only while the
    // pointer is in the window.
    isMomentumScrollingAllowed_ = phase == Qt::ScrollEnd || isMouseInWindow_;

    const QPoint pixels = event.pixelDelta();
    const bool precise = !pixels.isNull();
    // Pixel deltas decide how the distance is measured; phases decide whether the trackpad tables
    // and the gesture rules apply.
    const bool trackpad = phase != Qt::NoScrollPhase;
    if (phase == Qt::ScrollBegin || !trackpad) scrollDirection_.reset();
    bool gestureStarts = false;
    // A begin event without movement leaves the axis open. If the next brings (1, -6) the axis is
    // vertical, and a later (9, -2) counts by its -2 alone.
    if (!scrollDirection_ && phase != Qt::ScrollEnd) {
        scrollDirection_ = scrollAxis(precise ? pixels : event.angleDelta());
        gestureStarts = trackpad && scrollDirection_;
    }
    // Read before the reset below, so the closing event is still judged on its gesture's axis. An
    // empty axis counts as vertical.
    const bool horizontalAxis = scrollDirection_ == Qt::Horizontal;
    if (phase == Qt::ScrollEnd) scrollDirection_.reset();

    const Action action =
        override.value_or(horizontalAxis ? inputPreferences_.horizontalScrollAction()
                                         : inputPreferences_.verticalScrollAction());
    // A scroll-seek holds a playing player still until the fingers lift.
    if (gestureStarts && action == Action::seek && player_.info().state() == PlayerState::playing) {
        player_.pause();
        wasPlayingBeforeSeeking_ = true;
    }
    if (phase == Qt::ScrollEnd && wasPlayingBeforeSeeking_) {
        player_.resume();
        wasPlayingBeforeSeeking_ = false;
    }

    // A wheel notch counts 1 across and 2 down.
    const QPoint angle = event.angleDelta();
    double horizontal = precise ? pixels.x() : (angle.x() > 0 ? 1 : angle.x() < 0 ? -1 : 0);
    double vertical = precise ? pixels.y() : (angle.y() > 0 ? 2 : angle.y() < 0 ? -2 : 0);
    // A notch with angle (0, 120) gives vertical 2, which stays 2 or becomes -2 when the event is
    // inverted. Across, (120, 0) gives 1, which is negated when the event is not inverted and kept
    // when it is.
    if (event.inverted()) {
        vertical = -vertical;
    } else {
        horizontal = -horizontal;
    }
    const double delta = horizontalAxis ? horizontal : vertical;
    if (delta == 0) return;
    switch (action) {
        case Action::volume: {
            // A wheel notch goes in unscaled, 2 on the vertical axis whatever the amount; 10
            // trackpad pixels at amount 2 change the volume by 10 * 0.5 = 5.
            const double scaled =
                trackpad ? delta * factor(kVolumeTrackpad, inputPreferences_.volumeScrollAmount())
                         : delta;
            player_.setVolume(player_.info().volume + scaled, true);
            return;
        }
        case Action::seek: {
            // On a trackpad 40 pixels at amount 2 seek 40 * 0.1 = 4 seconds; one vertical wheel
            // notch at the same amount seeks 2 * 1 = 2.
            const double seconds = delta * factor(trackpad ? kSeekTrackpad : kSeekWheel,
                                                  inputPreferences_.relativeSeekAmount());
            player_.seekRelative(seconds, inputPreferences_.useExactSeek());
            return;
        }
        case Action::none:
            return;
        case Action::playbackSpeed: {
            const double speed = player_.info().playSpeed;
            // The step is a share of the present speed and grows with it: a vertical notch at
            // amount 4 adds 0.02 at speed 1 and 0.04 at speed 2.
            const double step =
                delta * speed * factor(kSpeed, inputPreferences_.playbackSpeedScrollAmount());
            // Held within 0.05 to 4 and rounded to thousandths: from 3.99 that notch would give
            // 4.0698 and ends at 4.
            player_.setSpeed(std::round(std::clamp(speed + step, 0.05, 4.0) * 1000) / 1000);
            return;
        }
    }
}

// Resumes only a player marked as paused by minimizing, so one the user paused earlier stays
// paused; the event goes out in both cases.
void MainWindowController::windowDidDeminiaturize() {
    if (Preference::boolValue(Key::pauseWhenMinimized) && isPausedDueToMiniaturization_) {
        player_.resume();
        isPausedDueToMiniaturization_ = false;
    }
    player_.events().emitEvent(EventController::Name::windowDeminiaturized());
}

// A pinch resizes the window around its centre or toggles full screen,
// once per gesture, as the pinch action says.
void MainWindowController::magnify(QNativeGestureEvent& event) {
    using Pinch = Preference::PinchAction;
    const Pinch action = inputPreferences_.pinchAction();
    if (action == Pinch::none || !window_ || !QGuiApplication::primaryScreen()) return;
    switch (event.gestureType()) {
        case Qt::BeginNativeGesture:
            // Each gesture starts its sums at 0. The frame at its start stays the reference for
            // the centre in later steps.
            magnification_ = lastMagnification_ = 0;
            pinchToggled_ = false;
            frameWhenStartedPinching_ = ScreenGeometry::windowFrame(*window_);
            if (action == Pinch::windowSize && view_) view_->renderSurface()->setInLiveResize(true);
            return;
        case Qt::ZoomNativeGesture:
            break;
        case Qt::EndNativeGesture:
            if (action == Pinch::windowSize && view_) {
                updateWindowParametersForPlayback(std::nullopt);
                view_->renderSurface()->setInLiveResize(false);
            }
            return;
        default:
            return;
    }
    magnification_ += event.value();
    if (action == Pinch::fullscreen) {
        if (pinchToggled_) return;
        // Out enters full screen, in leaves it.
        const bool out = magnification_ > 0;
        // Acts only when the direction disagrees with the present state: pinching in while
        // windowed does nothing and leaves the gesture free to toggle later.
        if (fsState_.isFullscreen() != out) {
            pinchToggled_ = true;
            toggleWindowFullScreen();
        }
        return;
    }
    if (fsState_.isFullscreen()) return;
    const CGRect frame = ScreenGeometry::windowFrame(*window_);
    // The scale covers this step alone, as it is applied to the present frame: a sum going from
    // 0.25 to 0.30 gives 1.05, and a width of 800 becomes 840.
    const double scale = magnification_ - lastMagnification_ + 1;
    const double width = frame.size.width * scale;
    const double height = width / frame.size.aspect();
    const double screenHeight =
        ScreenGeometry::visibleFrame(*QGuiApplication::primaryScreen()).size.height;
    // A size outside the limits is dropped, not clamped, and the window keeps its frame;
    // lastMagnification_ still moves on, so the next step scales from that frame again.
    if (height < screenHeight && height > minSize.height && width > minSize.width) {
        const CGRect& start = frameWhenStartedPinching_;
        // Half of the growth goes to each side of the starting frame: x 100 and width 800 growing
        // to 840 gives x 80. Measuring from the start keeps the centre from drifting over many
        // steps.
        setWindowFrame(CGRect(start.origin.x - (width - start.size.width) * 0.5,
                              start.origin.y - (height - start.size.height) * 0.5, width, height));
    }
    lastMagnification_ = magnification_;
}

}  // namespace mirl
