// What lies over the video besides the bars: on-screen messages, the
// clock and battery panel of full screen, the buffering indicator, and
// their layout with the side bar.

#include <QLocale>
#include <QTime>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cstdio>

#include "controls/player_title_bar_view.h"
#include "engine/playback_engine.h"
#include "engine/ui/qt_subtitle_overlay.h"
#include "foundation/media_url.h"
#include "foundation/power_source.h"
#include "foundation/video_time.h"
#include "player/player_core.h"
#include "window/main_window_controller.h"
#include "window/osd_message_text.h"

namespace mirl {

namespace {

using Key = Preference::Key;

}  // namespace

// Fills and places the widgets lying over the video. Each update sets its widget's texts and then
// calls layOutOverlays, the one place that positions and stacks them. A message goes from
// displayOSD, which decides whether and when it may appear, to setOSDViews, which renders it, and
// ends in hideOSD's fade. osdAnimationState_ ties these together: it tells a fade's end whether it
// still counts and tells isUITimerNeeded whether the interface timer must run.
bool MainWindowController::displayTimeAndBatteryInFullScreen() const {
    return Preference::boolValue(Key::displayTimeAndBatteryInFullScreen);
}

bool MainWindowController::isAdditionalInfoVisible() const {
    return additionalInfo_ && additionalInfo_->isVisible();
}

void MainWindowController::updateAdditionalInfo() {
    if (!additionalInfo_) return;
    if (!displayTimeAndBatteryInFullScreen()) return additionalInfo_->hide();
    additionalInfo_->setClock(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
    const auto& url = player_.info().currentURL();
    // A local file shows its name; a network stream, or no file at all, falls back to the window's
    // title.
    if (url && !player_.info().isNetworkResource) {
        additionalInfo_->setTitle(QString::fromStdString(url->lastPathComponent()));
    } else {
        additionalInfo_->setTitle(window_ ? window_->windowTitle() : QString());
    }
    const auto battery = StatusPanelText::batteryText(PowerSource::getList());
    additionalInfo_->setBattery(battery ? std::optional<QString>(QString::fromStdString(*battery))
                                        : std::nullopt);
    // Comes after the new texts because the panel is placed from its own width.
    layOutOverlays();
}

void MainWindowController::updateNetworkState() {
    showBufferIndicator(StatusPanelText::networkState(
        player_.info(), Preference::boolValue(Key::showBufferingThrobber),
        Preference::boolValue(Key::showSeekingThrobber)));
}

void MainWindowController::updateBufferIndicatorView() {
    if (!loaded()) return;
    showBufferIndicator(StatusPanelText::openingStream(player_.info().isNetworkResource));
}

void MainWindowController::showBufferIndicator(
    const std::optional<StatusPanelText::Indicator>& indicator) {
    if (!bufferIndicator_) return;
    if (!indicator) return bufferIndicator_->hide();
    bufferIndicator_->setTexts(QString::fromStdString(indicator->progress),
                               QString::fromStdString(indicator->detail));
    // Shown before the layout, which centres the indicator only while it is visible.
    bufferIndicator_->show();
    layOutOverlays();
}

// A bar or message that is fading out no longer needs the timer, so hideOSD sets willHide before
// it asks the player to refresh it.
bool MainWindowController::isUITimerNeeded() const {
    auto up = [](UIAnimationState state) {
        return state == UIAnimationState::shown || state == UIAnimationState::willShow;
    };
    return up(animationState_) || up(osdAnimationState_);
}

// A shown seek, pause or resume message follows the position.
void MainWindowController::relayOutTimedMessage() {
    if (!osdLastMessage_) return;
    const PlaybackInfo& info = player_.info();
    switch (osdLastMessage_->kind) {
        case OSDMessage::Kind::seek: {
            auto text = [](const std::optional<VideoTime>& time) {
                return time ? time->stringRepresentationWithPrecision(0) : std::string("--:--:--");
            };
            // The share of the file already passed: 90 s of 360 s gives 0.25. An unknown position,
            // or an unknown or zero duration, gives 1.0 and avoids a division by zero.
            OSDMessage seek = OSDMessage::seek(
                info.videoPosition && info.videoDuration && info.videoDuration->second > 0
                    ? info.videoPosition->second / info.videoDuration->second
                    : 1.0);
            seek.text = text(info.videoPosition) + " / " + text(info.videoDuration);
            return setOSDViews(seek);
        }
        case OSDMessage::Kind::pause:
        case OSDMessage::Kind::resume:
            // The same message is rendered again because setOSDViews fills its time template with
            // the current position. Going there directly, not through displayOSD, leaves the
            // running hide timer alone.
            return setOSDViews(*osdLastMessage_);
        default:
            return;
    }
}

void MainWindowController::displayOSD(const OSDMessage& message, bool autoHide,
                                      std::optional<float> forcedTimeout,
                                      const std::any& accessoryView, const std::any& context) {
    if (!osd_) return;
    if (!player_.displayOSD && !message.alwaysEnabled()) return;
    // While a message with an accessory view is up, later messages are dropped, not queued, until
    // hideOSD clears the flag.
    if (isShowingPersistentOSD_) return;
    // Only one message waits for the first picture, and a newer one overwrites it. Messages with
    // an accessory view do not wait.
    if (awaitingFirstPicture_ && !accessoryView.has_value()) {
        pendingOSD_ = PendingOSD{message, autoHide, forcedTimeout};
        return;
    }
    // A message shown now is newer than one still waiting for the picture.
    pendingOSD_.reset();
    // The previous message's timer and fade have to go first, or they would hide the new message
    // early.
    hideOSDTimer_->stop();
    if (osdFade_) delete osdFade_.data();
    // The player is asked to look at its timer only when the state changes; replacing a message
    // already shown leaves the timer as it is.
    if (osdAnimationState_ != UIAnimationState::shown) {
        osdAnimationState_ = UIAnimationState::shown;
        player_.refreshSyncUITimer();
    }
    osd_->setTextSize(Preference::floatValue(Key::osdTextSize));
    setOSDViews(message);
    osd_->removeAccessoryView();
    // The pointer form of any_cast gives null for an empty value or another type, so only a real,
    // non-null widget makes the message persistent.
    if (const auto* view = std::any_cast<QWidget*>(&accessoryView); view && *view) {
        isShowingPersistentOSD_ = true;
        if (context.has_value()) osdContext_ = context;
        osd_->setAccessoryView(*view);
        (*view)->show();
    }
    layOutOverlays();
    if (!autoHide) return;
    const float seconds = forcedTimeout.value_or(Preference::floatValue(Key::osdAutoHideTimeout));
    // Seconds become milliseconds, so 1.5 starts a timer of 1500. A negative timeout counts as 0
    // and hides the message on the next turn of the event loop.
    hideOSDTimer_->start(static_cast<int>(std::max(0.0f, seconds) * 1000));
}

// The message is remembered even if it yields no text to show, since relayOutTimedMessage works
// from the last message set.
void MainWindowController::setOSDViews(const OSDMessage& message) {
    osdLastMessage_ = message;
    const auto shown = OSDMessageText::message(message);
    if (!shown) return;
    const auto& [text, type] = *shown;
    std::string accessory;
    // Only these two kinds carry a time template. A position or duration not yet known is passed
    // on as empty, not as zero.
    if (type.kind == OSDType::Kind::detailText || type.kind == OSDType::Kind::timeText) {
        const PlaybackInfo& info = player_.info();
        accessory = OSDMessageText::renderTimeTemplate(
            type.text,
            info.videoPosition ? std::optional<double>(info.videoPosition->second) : std::nullopt,
            info.videoDuration ? std::optional<double>(info.videoDuration->second) : std::nullopt);
    }
    if (printMessages_ && (message.kind == OSDMessage::Kind::custom ||
                           message.kind == OSDMessage::Kind::customWithDetail)) {
        std::fprintf(stderr, "MirlPlay: %s%s%s\n", text.c_str(), accessory.empty() ? "" : "\n",
                     accessory.c_str());
    }
    osd_->show(QString::fromStdString(text), type, QString::fromStdString(accessory));
}

void MainWindowController::hideOSD() {
    // A hidden message must not come back once the picture is up.
    pendingOSD_.reset();
    if (!osd_) return;
    osdAnimationState_ = UIAnimationState::willHide;
    if (osdFade_) delete osdFade_.data();
    auto* fade = new QVariantAnimation(osd_);
    osdFade_ = fade;
    fade->setDuration(500);
    // Starting from the present opacity keeps a hide that interrupts an earlier fade from flashing
    // back to full strength.
    fade->setStartValue(osd_->opacity());
    fade->setEndValue(0.0);
    QObject::connect(fade, &QVariantAnimation::valueChanged, osd_,
                     [this](const QVariant& value) { osd_->setOpacity(value.toDouble()); });
    QObject::connect(fade, &QVariantAnimation::finished, osd_, [this] {
        // A message displayed during the fade has set the state to shown; this end must then not
        // hide it or take its accessory view away.
        if (osdAnimationState_ != UIAnimationState::willHide) return;
        osdAnimationState_ = UIAnimationState::hidden;
        osd_->hide();
        osd_->removeAccessoryView();
    });
    // Cleared at once, not at the fade's end, so a new message is accepted during the 500 ms of
    // fading.
    isShowingPersistentOSD_ = false;
    osdContext_.reset();
    player_.refreshSyncUITimer();
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Places everything anew from the current sizes and may be called at any time, as each step of the
// side bar's slide does. The order of the raise calls is the stacking order: side bar, buffering
// indicator, clock panel, and the message on top.
void MainWindowController::layOutOverlays() {
    int sideBarCover = 0;
    if (sideBar_ && videoArea_) {
        // The offset pushes the bar to the right, out of the video. In an area 1280 wide, a bar of
        // 360 with offset 100 starts at x 1020 and covers 260, the width handed to the control bar
        // below.
        sideBar_->setGeometry(videoArea_->width() - sideBar_->width() + sideBarOffset_, 0,
                              sideBar_->width(), videoArea_->height());
        sideBar_->raise();
        if (sideBar_->isVisible()) sideBarCover = std::max(0, sideBar_->width() - sideBarOffset_);
    }
    // Above the side bar: the title bar lies across its empty top, and the
    // control bar ends where it begins.
    if (controlBar_) controlBar_->layOut(sideBarCover);
    updateSubtitleBottomInset();
    if (!osd_ || !videoArea_) return;
    const int titleBar = controlBar_ ? controlBar_->topCover() : 0;
    if (bufferIndicator_ && bufferIndicator_->isVisible()) {
        bufferIndicator_->move((videoArea_->width() - bufferIndicator_->width()) / 2,
                               (videoArea_->height() - bufferIndicator_->height()) / 2);
        bufferIndicator_->raise();
    }
    if (additionalInfo_ && additionalInfo_->isVisible()) {
        additionalInfo_->move(videoArea_->width() - additionalInfo_->width() - 16, titleBar + 8);
        additionalInfo_->raise();
    }
    osd_->adjustSize();
    // Below the title bar (and a control bar along the top), which the
    // controls lay over the top of the video.
    const int top = controlBar_ ? titleBar + 8 : 16;
    osd_->move(16, top);
    osd_->raise();
}

void MainWindowController::updateSubtitleBottomInset() {
    if (!subtitleOverlay_) return;
    const double inset = controlBar_ ? controlBar_->bottomCover() : 0;
    // A reference into the overlay, so the assignment below changes the inset in place. Returning
    // on an equal value spares a subtitle refresh at every step of a slide.
    double& current = subtitleOverlay_->overlay().bottomInset;
    if (inset == current) return;
    current = inset;
    // Paused, no tick would move the text shown.
    if (engine_) engine_->refreshExternalSubtitleOverlay(std::nullopt);
}

}  // namespace mirl
