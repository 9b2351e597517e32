/*
 * Holds the state of a player's control bar and turns user actions into player commands. Setters
 * store a value and then call changed(), which notifies the observers; some of them go on to
 * updateImperativeControls(), which refreshes the registered views. Playback reports enter through
 * synchronizePlaybackPosition, where the scrub state decides whether they may replace the shown
 * position. A committed scrub shows its target at once through the optimistic fraction, which an
 * accepted report, a new drag or a cancel clears. Callbacks run synchronously, so a setter may be
 * re-entered before it returns.
 */
#include "controls/player_controls_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/localization.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "preferences/preference.h"

namespace mirl {
namespace {

std::string text(const std::string& key, const std::string& english) {
    return Localization::string(key, english);
}

// p × 100 rounded to the nearest whole percent, with p clamped to 0…1 first.
std::string percentOf(double progress) {
    // std::clamp passes NaN through and lround has no defined result for it, so NaN is made 0
    // first. For example 0.996 gives 99.6 and then 100.
    const double clamped = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
    return std::to_string(static_cast<int>(std::lround(clamped * 100)));
}

std::string withPercent(const std::string& key, const std::string& english, double progress) {
    return Localization::format(text(key, english), {percentOf(progress)});
}

double maxVolumePreference() {
    // At least 1, so that setVolume has a valid range for std::clamp, whose upper bound must not
    // lie below the lower one; a stored -20 gives 1.
    return std::max<double>(1,
                            static_cast<double>(Preference::integer(Preference::Key::maxVolume)));
}

// Compares the owners, not the pointers, so it also works on handles whose view is already gone.
bool sameView(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

PlayerControlsModel::PlayerControlsModel(PlayerCore* player)
    : player_(player),
      maxVolume_(maxVolumePreference()),
      privacyOn_(Preference::boolValue(Preference::Key::incognitoMode)) {}

PlayerControlsModel::ObserverId PlayerControlsModel::addObserver(std::function<void()> observer) {
    const ObserverId id = nextObserverId_++;
    observers_.emplace(id, std::move(observer));
    return id;
}

void PlayerControlsModel::removeObserver(ObserverId id) { observers_.erase(id); }

void PlayerControlsModel::changed() {
    // A copy: an observer may add or remove observers while it runs.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        // Looked up again in the live map: an observer removed by an earlier one in this round is
        // not called, and one added in this round waits for the next.
        if (observers_.count(id)) observer();
    }
}

void PlayerControlsModel::setPaused(bool paused) {
    paused_ = paused;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::setPosition(double seconds) {
    position_ = seconds;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::setDuration(double seconds) {
    duration_ = seconds;
    changed();
    // A scrub committed before the duration was known left only its fraction; now it becomes
    // seconds, 0.25 of 120 being 30. The nested setPosition notifies again, so observers and views
    // run twice here.
    if (optimisticSeekFraction_ && duration_ > 0) setPosition(duration_ * *optimisticSeekFraction_);
    updateImperativeControls();
}

void PlayerControlsModel::setOptimisticSeekFraction(std::optional<double> fraction) {
    optimisticSeekFraction_ = fraction;
    changed();
}

void PlayerControlsModel::setVolumeValue(double volume) {
    volume_ = volume;
    changed();
}

void PlayerControlsModel::setMuted(bool muted) {
    muted_ = muted;
    changed();
}

void PlayerControlsModel::setHasAudio(bool hasAudio) {
    hasAudio_ = hasAudio;
    changed();
}

void PlayerControlsModel::setMaxVolume(double maxVolume) {
    // Written as a comparison NaN fails, so NaN becomes 1 too.
    maxVolume_ = maxVolume >= 1 ? maxVolume : 1;
    changed();
}

void PlayerControlsModel::setSpeedValue(double speed) {
    speed_ = speed;
    changed();
}

void PlayerControlsModel::setTitle(std::string title) {
    title_ = std::move(title);
    changed();
}

void PlayerControlsModel::setOnTop(bool onTop) {
    onTop_ = onTop;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::setEnhancedOnTop(bool enhancedOnTop) {
    enhancedOnTop_ = enhancedOnTop;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::setPrivacyOn(bool privacyOn) {
    privacyOn_ = privacyOn;
    changed();
}

void PlayerControlsModel::setHasMedia(bool hasMedia) {
    hasMedia_ = hasMedia;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::setIsPlayable(bool isPlayable) {
    isPlayable_ = isPlayable;
    changed();
}

void PlayerControlsModel::setMediaProtectionControlState(MediaProtectionControlState state) {
    mediaProtectionControlState_ = state;
    changed();
}

void PlayerControlsModel::setSaveState(StreamSaveState state) {
    saveState_ = state;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::add(Registrations& list, std::weak_ptr<void> view, Action apply) {
    // Drops dead entries along with an earlier registration of the same view, so a view has at
    // most one refresh per list. This must come before the push, which moves the handle away.
    std::erase_if(
        list, [&](const Registration& r) { return r.view.expired() || sameView(r.view, view); });
    // The list gets a copy of apply, because the local one is called next. That call may register
    // views itself and move the list's storage without harm to the function being run.
    list.push_back({std::move(view), apply});
    if (apply) apply();
}

void PlayerControlsModel::run(Registrations& list) {
    std::erase_if(list, [](const Registration& r) { return r.view.expired(); });
    // A copy: a refresh may register views again.
    const auto current = list;
    for (const auto& registration : current) {
        // Checked again because an earlier refresh in this pass may have released the view.
        if (!registration.view.expired() && registration.apply) registration.apply();
    }
}

void PlayerControlsModel::registerPlayPauseButton(std::weak_ptr<void> view, Action refresh) {
    add(playPauseButtons_, std::move(view), std::move(refresh));
}

void PlayerControlsModel::registerTimeLabel(std::weak_ptr<void> view, Action refresh) {
    add(timeLabels_, std::move(view), std::move(refresh));
}

void PlayerControlsModel::registerStyledButton(std::weak_ptr<void> view, Action apply) {
    add(styledButtons_, std::move(view), std::move(apply));
}

void PlayerControlsModel::updateImperativeControls() {
    run(playPauseButtons_);
    run(timeLabels_);
    run(styledButtons_);
}

double PlayerControlsModel::fraction() const {
    if (optimisticSeekFraction_) return *optimisticSeekFraction_;
    if (duration_ > 0) return clampFraction(position_ / duration_);
    return 0;
}

std::string PlayerControlsModel::timeString(double seconds) {
    // 2^63: the first value whose whole seconds no longer fit the count.
    constexpr double tooLarge = 9223372036854775808.0;
    if (!std::isfinite(seconds) || seconds < 0 || std::round(seconds) >= tooLarge) return "00:00";
    // Rounding comes before the choice of format, so 3599.5 becomes 3600 and reads 1:00:00, not
    // 60:00.
    const long long s = std::llround(seconds);
    char buffer[64];
    if (s < 3600) {
        std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", s % 3600 / 60, s % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s % 3600 / 60, s % 60);
    }
    return buffer;
}

std::string PlayerControlsModel::timeLabel() const {
    if (!hasMedia_) return "--:-- / --:--";
    if (duration_ <= 0) return timeString(position_) + " / --:--";
    if (showsRemainingTime_) {
        return timeString(position_) + " / -" + timeString(std::max(0.0, duration_ - position_));
    }
    return timeString(position_) + " / " + timeString(duration_);
}

void PlayerControlsModel::setShowsRemainingTime(bool shows) {
    showsRemainingTime_ = shows;
    changed();
    updateImperativeControls();
}

void PlayerControlsModel::setToolbarButtons(std::vector<preference::ToolBarButton> buttons) {
    toolbarButtons_ = std::move(buttons);
    changed();
}

bool PlayerControlsModel::isToolbarButtonOn(preference::ToolBarButton button) const {
    return std::find(toolbarButtonsOn_.begin(), toolbarButtonsOn_.end(), button) !=
           toolbarButtonsOn_.end();
}

void PlayerControlsModel::setToolbarButtonOn(preference::ToolBarButton button, bool on) {
    // Removed first in either case, so switching a button on twice leaves one entry and one switch
    // off clears it.
    std::erase(toolbarButtonsOn_, button);
    if (on) toolbarButtonsOn_.push_back(button);
    changed();
}

void PlayerControlsModel::performToolbarAction(preference::ToolBarButton button) {
    if (onToolbarButton) onToolbarButton(button);
}

std::string PlayerControlsModel::playPauseTitle() const {
    return paused_ ? text("player.play", "Play") : text("player.pause", "Pause");
}

std::string PlayerControlsModel::playPauseIcon() const {
    return paused_ ? "play.fill" : "pause.fill";
}

std::string PlayerControlsModel::ordinaryOnTopLabel() const {
    // Asked first: while the wider pin is on it decides the label, whatever onTop_ holds.
    if (enhancedOnTop_)
        return text("player.ontop_locked_by_enhanced", "Always on Top Across Desktops is on");
    if (onTop_) return text("player.ontop_disable", "Disable Always on Top");
    return text("player.ontop_enable", "Keep Window on Top");
}

bool PlayerControlsModel::isSaveControlVisible() const {
    return saveState_.kind() != StreamSaveState::Kind::unavailable;
}

std::string PlayerControlsModel::saveControlTitle() const {
    if (saveState_.kind() == StreamSaveState::Kind::saving) {
        // Clamped like the protection texts: a progress report past the end
        // must not read "Saving — 130%".
        return withPercent("player.saving_progress", "Saving — %d%% (click to cancel)",
                           saveState_.progress());
    }
    return text("player.save_video", "Save Video…");
}

std::string PlayerControlsModel::saveControlIcon() const {
    return saveState_.kind() == StreamSaveState::Kind::saving ? "stop.circle" : "arrow.down.circle";
}

std::string PlayerControlsModel::enhancedOnTopLabel() const {
    return enhancedOnTop_
               ? text("player.enhanced_ontop_disable", "Disable Always on Top Across Desktops")
               : text("player.enhanced_ontop_enable", "Keep Window on Top Across Desktops");
}

std::string PlayerControlsModel::enhancedOnTopIcon() const {
    return enhancedOnTop_ ? "inset.filled.rectangle.on.rectangle" : "macwindow.on.rectangle";
}

std::string PlayerControlsModel::mediaProtectionControlTitle() const {
    const auto& state = mediaProtectionControlState_;
    switch (state.kind()) {
        case MediaProtectionControlState::Kind::encrypting:
            return withPercent("player.encrypting_current_video", "Encrypting Current Video — %d%%",
                               state.progress());
        case MediaProtectionControlState::Kind::restoring:
            return withPercent("player.restoring_current_video", "Restoring Video — %d%%",
                               state.progress());
        case MediaProtectionControlState::Kind::restore:
            return text("player.restore_current_video", "Restore Video");
        case MediaProtectionControlState::Kind::encrypt:
        case MediaProtectionControlState::Kind::unavailable:
            break;
    }
    return text("player.encrypt_current_video", "Encrypt Current Video");
}

std::string PlayerControlsModel::mediaProtectionControlIcon() const {
    return mediaProtectionControlState_.isBusy() ? "hourglass" : "lock.fill";
}

void PlayerControlsModel::togglePlay() {
    if (!player_ || !hasMedia_) return;
    // Decides by the player's state, not by paused_, so a stale flag in the model does not pick
    // the command. Anything but playing, loading included, resumes.
    if (player_->info().state() == PlayerState::playing) {
        // The model is written before the command goes out, so observers and views show the new
        // state without waiting for the player.
        setPaused(true);
        player_->pause();
    } else {
        setPaused(false);
        player_->resume();
    }
}

void PlayerControlsModel::seek(double toFraction) {
    if (!canSeek() || !player_) return;
    player_->seek(toFraction * 100, true);
}

void PlayerControlsModel::skip(double seconds) {
    if (!canSeek() || !player_) return;
    player_->seekRelative(seconds, Preference::SeekOption::relative);
}

void PlayerControlsModel::setVolume(double volume) {
    if (!hasAudio_) return;
    // With a maximum of 150, -5 becomes 0 and 400 becomes 150. The model takes the clamped value
    // even after the player is detached.
    const double clamped = std::clamp(volume, 0.0, maxVolume_);
    setVolumeValue(clamped);
    if (player_) player_->setVolume(clamped, true);
    if (clamped == 0) {
        setMuted(true);
        if (player_) player_->toggleMute(true);
    } else {
        setMuted(false);
    }
}

void PlayerControlsModel::setSpeed(double speed) {
    if (!hasMedia_) return;
    if (player_) player_->setSpeed(speed);
    setSpeedValue(speed);
}

void PlayerControlsModel::performMediaProtectionAction() {
    switch (mediaProtectionControlState_.kind()) {
        case MediaProtectionControlState::Kind::encrypt:
            call(onEncryptCurrentMedia);
            break;
        case MediaProtectionControlState::Kind::restore:
            call(onRestoreCurrentMedia);
            break;
        default:
            break;
    }
}

void PlayerControlsModel::refreshPrivacyState() {
    setPrivacyOn(Preference::boolValue(Preference::Key::incognitoMode));
}

void PlayerControlsModel::synchronizePlaybackPosition(double position, double now) {
    // Refused before the scrub state is asked, since that call can clear a pending seek as a side
    // effect.
    if (!std::isfinite(position) || position < 0) return;
    std::optional<double> reported;
    // Without a duration the report stays empty: it passes when nothing is pending and otherwise
    // waits for the expiry. The clamp serves this test alone; the position below is stored as
    // reported, so 150 of 100 stays 150.
    if (duration_ > 0) reported = clampFraction(position / duration_);
    if (!scrubState_.shouldAcceptPlaybackFraction(reported, now)) return;
    // Cleared first, because fraction() prefers it and would hide the accepted position from the
    // observers that setPosition notifies.
    setOptimisticSeekFraction(std::nullopt);
    setPosition(position);
}

double PlayerControlsModel::beginScrubbing() {
    // Read before the next line clears the seek target: grabbing the bar while a seek is waiting
    // starts the drag from that target.
    const double start = fraction();
    setOptimisticSeekFraction(std::nullopt);
    scrubState_.begin(start);
    // The scrub state changed after the last notification, so observers need this one to see
    // isScrubbing.
    changed();
    return start;
}

void PlayerControlsModel::commitScrubbing(double toFraction, double now) {
    const double target = clampFraction(toFraction);
    // Comes first, so that observers notified by the setters below find the drag ended and the
    // hold in place.
    scrubState_.commit(target, now, scrubTimeout);
    setOptimisticSeekFraction(target);
    // With no duration yet the position waits for setDuration, which applies the stored fraction.
    if (duration_ > 0) setPosition(target * duration_);
    seek(target);
}

void PlayerControlsModel::cancelScrubbing() {
    setOptimisticSeekFraction(std::nullopt);
    // Also drops a pending seek, so the next valid report is shown at once. The setter above
    // notified too early for this, hence the extra changed().
    scrubState_ = PlaybackScrubState{};
    changed();
}

double PlayerControlsModel::uptime() {
    // The epoch itself does not matter: a scrub compares a later reading with the commit time plus
    // 2, so both must come from this one clock.
    const auto sinceEpoch = platform::dispatch::MainQueue::clock()->now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}

}  // namespace mirl
