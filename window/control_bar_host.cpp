/*
 * Creates three overlay widgets over a video area, places them and copies the player's state into
 * the model the two bars share. Geometry runs through layOut, which remembers the last right inset
 * so that a change of position can reuse it. State runs through updateState, on which the playback
 * and pause refreshes build before adding their own values. The widgets belong to the area and are
 * held through guarded pointers, hence the null checks before they are used.
 */
#include "window/control_bar_host.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include "controls/persistent_progress_bar_view.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/player_title_bar_view.h"
#include "controls/seek_slider_view.h"
#include "network-media/stream_save_policy.h"
#include "player/player_core.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

StreamSaveState saveState(const PlayerCore& player) {
    const auto url = player.info().currentURL();
    return StreamSavePolicy::state(url ? std::optional(url->absoluteString()) : std::nullopt,
                                   player.info().isNetworkResource);
}

void setOpacity(QWidget* widget, double opacity) {
    if (!widget) return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        // A widget without an effect is already opaque, so no effect is created until the first
        // real fade. Once created, it stays on the widget, which owns it, and is set back to 1
        // when the fade ends.
        if (opacity >= 1) return;
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

}  // namespace

ControlBarHost::ControlBarHost(PlayerCore& player, QWidget& area, double width)
    : player_(player),
      model_(std::make_shared<PlayerControlsModel>(&player)),
      area_(&area),
      tier_(LiquidBarTiers::forWidth(width)) {
    // Bottom to top: progress line, control bar, title bar.
    progress_ = new PersistentProgressBarView(&area);
    controls_ = new PlayerControlsView(model_, width, &area);
    titleBar_ = new PlayerTitleBarView(model_, width, &area);
    progress_->show();
    controls_->show();
    titleBar_->show();
    layOut();
}

// The bars are children of the area and are not deleted here, so they may still use the model
// after this host is gone. Detaching cuts the model's link to the player first.
ControlBarHost::~ControlBarHost() { model_->detachPlayer(); }

QWidget* ControlBarHost::controlsView() const { return controls_; }

QWidget* ControlBarHost::titleBarView() const { return titleBar_; }

PersistentProgressBarView* ControlBarHost::progressView() const { return progress_; }

double ControlBarHost::uptime() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ControlBarHost::updateBarWidth(double width) {
    const LiquidBarTier tier = LiquidBarTiers::forWidth(width);
    // Widths within the same tier end here, so small resizes do not reach the title bar.
    if (tier == tier_ || !controls_) return;
    tier_ = tier;
    if (titleBar_) titleBar_->setBarWidth(width);
}

void ControlBarHost::setPosition(preference::OSCPosition position) {
    position_ = position;
    // The docked flag must be set before layOut, which uses it to work out the bar's height.
    if (controls_) controls_->setDocked(position != preference::OSCPosition::floating);
    // The stored inset is passed on because the default argument would reset it to 0 and stretch
    // the bar under the side bar.
    layOut(rightInset_);
}

void ControlBarHost::layOut(int rightInset) {
    if (!area_) return;
    rightInset_ = rightInset;
    const int width = area_->width();
    const int height = area_->height();
    // An area 1280 wide with an inset of 300 leaves 980 for the bar; an inset wider than the area
    // gives 0, not a negative width.
    const int barWidth = std::max(0, width - rightInset);
    if (controls_) {
        // The width goes in first because the height below is looked up from the bar's tier.
        controls_->setBarWidth(barWidth);
        const int barHeight =
            PlayerControlsView::heightFor(controls_->tier(), controls_->isDocked());
        // Floating and bottom share the same placement against the lower edge; they differ only in
        // the height that the docked flag selects.
        const int top = position_ == preference::OSCPosition::top
                            ? PlayerTitleBarView::preferredHeight
                            : height - barHeight;
        controls_->setGeometry(0, top, barWidth, barHeight);
        controls_->raise();
    }
    if (titleBar_) {
        // The title bar spans the full width and ignores the inset, unlike the other two.
        titleBar_->setGeometry(0, 0, width, PlayerTitleBarView::preferredHeight);
        titleBar_->raise();
    }
    if (progress_) {
        const int line = PersistentProgressBarView::preferredHeight;
        progress_->setGeometry(0, height - line, barWidth, line);
        // Raising the widgets in turn leaves the progress line topmost, then the title bar, then
        // the control bar, whatever order they had before.
        progress_->raise();
    }
}

// Applies to the two bars only; the progress line keeps its own opacity, and likewise its
// visibility in setBarsVisible.
void ControlBarHost::setBarsOpacity(double opacity) {
    setOpacity(controls_, opacity);
    setOpacity(titleBar_, opacity);
}

void ControlBarHost::setBarsVisible(bool visible) {
    if (controls_) controls_->setVisible(visible);
    if (titleBar_) titleBar_->setVisible(visible);
}

int ControlBarHost::bottomCover() const {
    // isHidden reports an explicit hide, so a bar whose window is not on screen yet still counts
    // as covering.
    if (!area_ || !controls_ || controls_->isHidden()) return 0;
    if (position_ == preference::OSCPosition::top) return 0;
    // In an area 720 high, a bar whose top is at 640 covers 80.
    return std::max(0, area_->height() - controls_->geometry().top());
}

int ControlBarHost::topCover() const {
    const int titleBar = titleBar_ ? PlayerTitleBarView::preferredHeight : 0;
    if (position_ != preference::OSCPosition::top || !controls_ || controls_->isHidden())
        return titleBar;
    // QRect::bottom is top + height - 1, so one is added: a bar at 30 with height 40 has bottom 69
    // and reaches down to 70.
    return std::max(titleBar, controls_->geometry().bottom() + 1);
}

bool ControlBarHost::hasAudioTrack() const {
    // An unknown track counts as audio.
    const auto audio = player_.info().aid.get();
    // Only a known track id of 0 means there is no audio.
    return !audio || *audio != 0;
}

void ControlBarHost::updateState(const WindowFacts& window) {
    const PlaybackInfo& info = player_.info();
    const PlayerState state = info.state();
    // A positive duration or position, from the playback core or the stored info, is enough to
    // count as media even when there is no URL and the state does not say loaded.
    const bool timingEvidence = player_.playback().getDouble("duration") > 0 ||
                                player_.playback().getDouble("time-pos") > 0 ||
                                (info.videoDuration && info.videoDuration->second > 0) ||
                                (info.videoPosition && info.videoPosition->second > 0);
    const bool hasMedia = info.currentURL() || isLoaded(state) || timingEvidence;
    model_->setHasMedia(hasMedia);
    model_->setHasAudio(hasMedia && hasAudioTrack());
    // A preference of 0 or less becomes 1, so the volume range never collapses.
    model_->setMaxVolume(static_cast<double>(
        std::max<std::int64_t>(1, Preference::integer(Preference::Key::maxVolume))));
    model_->setIsPlayable(hasMedia && state != PlayerState::idle && state != PlayerState::shutDown);
    // The first match wins: a running job's state, then restore, then protect. Restore is asked
    // before protect, so media that allows both shows restore.
    if (window.mediaProtection) {
        model_->setMediaProtectionControlState(*window.mediaProtection);
    } else if (player_.canRestoreCurrentMedia()) {
        model_->setMediaProtectionControlState(MediaProtectionControlState::restore());
    } else if (player_.canProtectCurrentMedia()) {
        model_->setMediaProtectionControlState(MediaProtectionControlState::encrypt());
    } else {
        model_->setMediaProtectionControlState(MediaProtectionControlState::unavailable());
    }
    if (!window.streamSaveRunning) model_->setSaveState(saveState(player_));
    // Every state other than playing shows as paused, including idle and loading.
    model_->setPaused(state != PlayerState::playing);
    model_->setOnTop(window.onTop);
    model_->setEnhancedOnTop(window.enhancedOnTop);
    model_->setTitle(window.title);
    model_->setSpeedValue(info.playSpeed);
    model_->refreshPrivacyState();
    // Without media the old times are cleared, so the progress line below is drawn from zeros.
    if (!hasMedia) {
        model_->resetScrubbing();
        model_->setPosition(0);
        model_->setDuration(0);
    }
    updatePersistentProgress(hasMedia, model_->position(), model_->duration());
}

void ControlBarHost::refreshFromPlayback(const WindowFacts& window) {
    // Runs first because it settles whether there is media and clears the times when there is
    // none; the values set below then replace those zeros.
    updateState(window);
    const PlaybackInfo& info = player_.info();
    const double duration = info.videoDuration && info.videoDuration->second > 0
                                ? info.videoDuration->second
                                : player_.playback().getDouble("duration");
    model_->setDuration(duration);
    // A stored position of 0 is used as it is, while a stored duration of 0 falls back to the
    // playback core: 0 is a real position but not a usable length.
    const double position =
        info.videoPosition ? info.videoPosition->second : player_.playback().getDouble("time-pos");
    model_->synchronizePlaybackPosition(position, uptime());
    model_->setSpeedValue(info.playSpeed);
    // The position is read back from the model rather than taken from the local value, so the line
    // shows what the model settled on. This replaces the line updateState drew from the earlier
    // times.
    updatePersistentProgress(model_->hasMedia(), model_->position(), model_->duration());
}

void ControlBarHost::updatePaused(bool paused, const WindowFacts& window) {
    updateState(window);
    // Must follow updateState, which sets the pause flag from the player's state; the caller's
    // value then wins.
    model_->setPaused(paused);
}

void ControlBarHost::updateVolume() {
    model_->setVolumeValue(player_.info().volume);
    model_->setMuted(player_.playback().getFlag("mute"));
    // Relies on the media flag left by the last updateState, so audio stays off until media has
    // been seen there.
    model_->setHasAudio(model_->hasMedia() && hasAudioTrack());
}

void ControlBarHost::updatePersistentProgress(bool hasMedia, double position, double duration) {
    if (!progress_) return;
    // 30 of 120 seconds gives 0.25, and 130 of 120 is held at 1. An unknown or zero duration gives
    // 0 and avoids the division.
    const double fraction = duration > 0 ? std::clamp(position / duration, 0.0, 1.0) : 0.0;
    progress_->setHasMedia(hasMedia);
    progress_->setFraction(fraction);
}

}  // namespace mirl
