// Hosting the control bar and title bar: made once the first picture is
// up, kept in step with playback, faded in and out with the pointer and
// hidden with the cursor when idle.

#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <utility>

#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/quick_setting_view_controller.h"
#include "controls/seek_slider_view.h"
#include "engine/ui/video_view.h"
#include "foundation/application_commands.h"
#include "player/player_core.h"
#include "preferences/accessibility_preferences.h"
#include "window/main_window_controller.h"
#include "window/media_protection_controller.h"

namespace mirl {

namespace {

using Key = Preference::Key;
using preference::ToolBarButton;

// The stored toolbar, in order; anything but a list of integers gives none,
// and integers naming no button are dropped.
std::vector<ToolBarButton> storedToolbarButtons() {
    std::vector<ToolBarButton> buttons;
    const auto stored = Preference::value(Key::controlBarToolbarButtons);
    const auto raws = stored ? stored->toIntegerArray() : std::nullopt;
    if (!raws) return buttons;
    for (const std::int64_t raw : preference::migrateToolbarButtonRawValues(*raws)) {
        if (auto button = preference::optionFromRawValue<ToolBarButton>(raw))
            buttons.push_back(*button);
    }
    return buttons;
}

}  // namespace

// Does nothing until the bar exists; setupLiquidControls() calls it once the bar is made, so a
// position chosen earlier still takes effect. The overlays are laid out again because the bar may
// have moved.
void MainWindowController::setupOnScreenController() {
    if (!controlBar_) return;
    controlBar_->setPosition(Preference::enumValue<Preference::OSCPosition>(Key::oscPosition));
    layOutOverlays();
}

void MainWindowController::setupOSCToolbarButtons() {
    if (controlBar_) controlBar_->model().setToolbarButtons(storedToolbarButtons());
}

void MainWindowController::applyRemainingTime() {
    if (controlBar_)
        controlBar_->model().setShowsRemainingTime(Preference::boolValue(Key::showRemainingTime));
}

void MainWindowController::updateOSCToolbarButtons() {
    if (!controlBar_) return;
    PlayerControlsModel& model = controlBar_->model();
    model.setToolbarButtonOn(ToolBarButton::fullScreen, fsState_.isFullscreen());
    model.setToolbarButtonOn(ToolBarButton::settings, sideBarStatus_ == SideBarViewType::settings);
}

void MainWindowController::toolBarButtonAction(ToolBarButton button) {
    switch (button) {
        case ToolBarButton::settings:
            return showSettingsSidebar(TabViewType::video, false, true);
        case ToolBarButton::fullScreen:
            return toggleWindowFullScreen();
        case ToolBarButton::subTrack: {
            // The anchor is the toolbar button whose tag property equals this case's enum value.
            // It stays null when there is no bar or no matching button.
            QWidget* anchor = nullptr;
            if (auto* view = controlBar_
                                 ? static_cast<PlayerControlsView*>(controlBar_->controlsView())
                                 : nullptr) {
                for (QWidget* candidate : view->toolbarButtons()) {
                    if (candidate->property("tag").toInt() == static_cast<int>(button))
                        anchor = candidate;
                }
            }
            if (auto* panel = quickSettingView()) panel->showSubChooseMenu(anchor, true);
            return;
        }
    }
}

void MainWindowController::setupLiquidControls() {
    if (!window_ || !videoArea_ || controlBar_) return;
    // The picture that is waiting is shown before the bars are made.
    if (view_) view_->repaint();
    controlBar_ = std::make_unique<ControlBarHost>(player_, *videoArea_, window_->width());
    PlayerControlsModel& model = controlBar_->model();
    // The window outlives the bar it owns, so the actions may refer to it.
    model.onToggleFullScreen = [this] { toggleWindowFullScreen(); };
    model.onToggleOnTop = [this] { setWindowFloatingOnTop(!isOntop_, true); };
    model.onEncryptCurrentMedia = [this] { mediaProtection_->startCurrentMediaProtection(); };
    model.onRestoreCurrentMedia = [this] { mediaProtection_->startCurrentMediaRestoration(); };
    model.onSaveCurrentMedia = [this] { toggleStreamSave(); };
    model.onSubtitles = [this] { showSettingsSidebar(TabViewType::sub); };
    model.onToggleEnhancedOnTop = [this] { toggleEnhancedPin(); };
    // The centre is the application's: the action outlives this window.
    model.onPrivacyCenter = [] { ApplicationCommands::showPrivacyCenter(); };
    model.onToolbarButton = [this](ToolBarButton button) { toolBarButtonAction(button); };
    // The helpers below leave the bar out while there is none, so anything they were asked earlier
    // never reached it, and the new bar needs the full state pushed to it.
    setupOnScreenController();
    setupOSCToolbarButtons();
    applyRemainingTime();
    updateOSCToolbarButtons();
    updateLiquidControlsState();
    updateVolume();
    updatePlayTime(true, true);
    // The bars join the fade state the window is in.
    if (animationState_ == UIAnimationState::hidden ||
        animationState_ == UIAnimationState::willHide) {
        // Without a bar, fadeBars() moves straight to hidden with nothing to hide, so the new bar
        // has to be hidden here or it would show while the state says hidden.
        setFadedOpacity(0);
        setFadedVisible(false);
    }
    layOutOverlays();
}

void MainWindowController::showFirstPictureOverlays() {
    // Cleared before displayOSD() runs below, because messages wait for as long as this is set.
    awaitingFirstPicture_ = false;
    setupLiquidControls();
    // The exchange empties the slot before the message is displayed, so it is handed over once.
    // PendingOSD keeps no accessory view or context, hence the empty ones.
    if (const auto pending = std::exchange(pendingOSD_, std::nullopt)) {
        displayOSD(pending->message, pending->autoHide, pending->forcedTimeout, {}, {});
    }
}

// The initialisers are positional and must follow the order of the fields in WindowFacts. The save
// session and the protection controller are used unchecked, so both must exist by the time this is
// called.
ControlBarHost::WindowFacts MainWindowController::windowFacts() const {
    return {window_ ? window_->windowTitle().toStdString() : std::string(), isOntop_,
            isEnhancedPinned_, streamSave_->isSaving(), mediaProtection_->controlState()};
}

void MainWindowController::updateLiquidControlsState() {
    // Runs before windowFacts() reads controlState(), and also when there is no bar.
    mediaProtection_->controlsWillRefresh();
    if (controlBar_) controlBar_->updateState(windowFacts());
}

void MainWindowController::refreshLiquidControlsFromPlayback(const std::string&) {
    if (controlBar_) controlBar_->refreshFromPlayback(windowFacts());
}

// Both flags are ignored: each call on a loaded window refreshes the bar. The message on screen is
// laid out again only while fully shown, not during its fade.
void MainWindowController::updatePlayTime(bool, bool) {
    if (!loaded()) return;
    refreshLiquidControlsFromPlayback("tick");
    if (osdAnimationState_ == UIAnimationState::shown) relayOutTimedMessage();
}

// The first update after the flag is set consumes it, because the exchange is evaluated before the
// other conditions. With paused true and then false, the first call clears the flag and the second
// finds it false, so starting playback later does not enter full screen here.
void MainWindowController::updatePlayButtonState(bool paused) {
    if (controlBar_) controlBar_->updatePaused(paused, windowFacts());
    // A file opened paused stays in its window, as one paused at its size
    // change does.
    if (std::exchange(fullScreenOnFirstPlay_, false) && !paused &&
        Preference::boolValue(Key::fullScreenWhenOpen) && !fsState_.isFullscreen()) {
        toggleWindowFullScreen();
    }
}

void MainWindowController::updateVolume() {
    if (controlBar_) controlBar_->updateVolume();
}

void MainWindowController::createTimer() {
    // hideControlTimer_ is overwritten below without deleting the previous timer, which the window
    // would keep alive and running. A restart therefore goes through updateTimer(), which destroys
    // the old one first.
    if (!window_) return;
    hideControlTimer_ = new QTimer(window_);
    hideControlTimer_->setObjectName(QStringLiteral("hideControlTimer"));
    hideControlTimer_->setSingleShot(true);
    QObject::connect(hideControlTimer_, &QTimer::timeout, window_, [this] { hideUIAndCursor(); });
    const float seconds = Preference::floatValue(Key::controlBarAutoHideTimeout);
    // The setting is in seconds: 2.5 gives 2500 ms. A negative one is raised to 0, which fires as
    // soon as the event loop gets to it.
    hideControlTimer_->start(static_cast<int>(std::max(0.0f, seconds) * 1000));
}

void MainWindowController::destroyTimer() {
    if (hideControlTimer_) delete hideControlTimer_.data();
}

void MainWindowController::updateTimer() {
    destroyTimer();
    createTimer();
}

void MainWindowController::hideUIAndCursor() {
    hideUI(false);
    // Hidden until the pointer moves again.
    if (window_ && window_->underMouse()) window_->setCursor(Qt::BlankCursor);
}

void MainWindowController::hideUI(bool force) {
    if (!force && !Preference::boolValue(Key::enableControlBarAutoHide)) return;
    // Must be set before fadeBars(), whose last step does nothing unless the state is willHide.
    animationState_ = UIAnimationState::willHide;
    player_.refreshSyncUITimer();
    fadeBars(false);
}

void MainWindowController::showUI() {
    // Only the fully shown state counts as done. During a hide the call goes on, replaces willHide
    // with willShow and so turns the fade round.
    if (player_.disableUI || animationState_ == UIAnimationState::shown) return;
    animationState_ = UIAnimationState::willShow;
    player_.refreshSyncUITimer();
    fadeBars(true);
}

// A fade's end acts only while the state is still the one its start set,
// so the last request wins.
void MainWindowController::fadeBars(bool show) {
    const UIAnimationState expected =
        show ? UIAnimationState::willShow : UIAnimationState::willHide;
    const UIAnimationState done = show ? UIAnimationState::shown : UIAnimationState::hidden;
    // One fade at a time, since two would both write the opacity. Deleting a running animation
    // does not emit finished, so the old fade's last step is not run.
    if (barFade_) delete barFade_.data();
    // With no bars there is nothing to animate, so the state skips to its end instead of staying
    // at willShow or willHide.
    if (!controlBar_ || !window_) {
        animationState_ = done;
        return;
    }
    if (show) setFadedVisible(true);
    if (!show && seekPreview_) seekPreview_->hide();
    // Captures by value, since it may run after fadeBars() has returned. It sets the final opacity
    // itself because with animations disabled no valueChanged comes before it.
    const auto finish = [this, expected, done, show] {
        if (animationState_ != expected) return;
        setFadedOpacity(show ? 1 : 0);
        if (!show) setFadedVisible(false);
        animationState_ = done;
    };
    if (AccessibilityPreferences::animationsDisabled()) return finish();
    auto* fade = new QVariantAnimation(window_);
    barFade_ = fade;
    fade->setDuration(250);
    // The default easing is linear, so a hide stands at 0.6 after 100 of its 250 ms.
    fade->setStartValue(show ? 0.0 : 1.0);
    fade->setEndValue(show ? 1.0 : 0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, window_,
                     [this](const QVariant& value) { setFadedOpacity(value.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, window_, finish);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The bars, and in full screen the clock panel when it is wanted.
void MainWindowController::setFadedOpacity(double opacity) {
    if (controlBar_) controlBar_->setBarsOpacity(opacity);
    if (additionalInfo_ && additionalInfoFades_) additionalInfo_->setOpacity(opacity);
}

void MainWindowController::setFadedVisible(bool visible) {
    if (controlBar_) controlBar_->setBarsVisible(visible);
    updateSubtitleBottomInset();
    if (!additionalInfo_ || !additionalInfoFades_) return;
    additionalInfo_->setVisible(visible && displayTimeAndBatteryInFullScreen());
    if (additionalInfo_->isVisible()) layOutOverlays();
}

// The clock panel joins the controls at their current state.
void MainWindowController::startFadingAdditionalInfo() {
    if (!additionalInfo_) return;
    additionalInfoFades_ = true;
    // Only the hidden state starts the panel invisible. Joining during willHide, it starts at 1,
    // the running fade's next value brings it to the bars' opacity, and the fade's end hides it
    // with them.
    const bool hidden = animationState_ == UIAnimationState::hidden;
    additionalInfo_->setOpacity(hidden ? 0 : 1);
    setFadedVisible(!hidden);
}

void MainWindowController::stopFadingAdditionalInfo() {
    // Cleared so that later fades, which still run for the bars, do not bring the panel back.
    additionalInfoFades_ = false;
    if (additionalInfo_) additionalInfo_->hide();
}

}  // namespace mirl
