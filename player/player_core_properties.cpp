// The player's reactions to the engine's property changes, as the controller
// reports them: the state model takes the new value, the windows and panels
// hear of it, an on-screen message shows it and the window follows.

#include "foundation/notification_names.h"
#include "player/player_core.h"

namespace mirl {

// The track is looked up in the state model, so the new id has to be stored before this is called.
// With nothing selected, an empty track of the same type stands in and a message is still sent.
void PlayerCore::sendTrackOSD(PlaybackTrack::TrackType type) {
    const auto track = info_.currentTrack(type);
    sendOSD(OSDMessage::track(track ? *track : PlaybackTrack::emptyTrack(type)));
}

void PlayerCore::afChanged() {
    if (isActive(info_.state())) postNotification(notification_names::mirlAfChanged());
}

void PlayerCore::vfChanged() {
    if (isActive(info_.state())) postNotification(notification_names::mirlVfChanged());
}

void PlayerCore::mediaTitleChanged() {
    if (isActive(info_.state())) postNotification(notification_names::mirlMediaTitleChanged());
}

// Checks for an open file itself, so the handlers for delays, positions and scale can call it
// without a check of their own.
void PlayerCore::needReloadQuickSettingsView() {
    if (isActive(info_.state())) mainWindow_->reloadQuickSettingsView();
}

void PlayerCore::vidChanged() {
    if (!isActive(info_.state())) return;
    // Stored before the notification and the message, since whoever hears of the change may read
    // the model straight away.
    info_.vid.set(playback_->getInt("vid"));
    postNotification(notification_names::mirlVIDChanged());
    sendTrackOSD(PlaybackTrack::TrackType::video);
}

void PlayerCore::sidChanged() {
    if (!isActive(info_.state())) return;
    info_.sid.set(playback_->getInt("sid"));
    postNotification(notification_names::mirlSIDChanged());
    sendTrackOSD(PlaybackTrack::TrackType::sub);
}

void PlayerCore::secondarySidChanged() {
    if (!isActive(info_.state())) return;
    info_.secondSid.set(playback_->getInt("secondary-sid"));
    // The menus rebuild both subtitle lists on the one notification.
    postNotification(notification_names::mirlSIDChanged());
    sendTrackOSD(PlaybackTrack::TrackType::secondSub);
}

void PlayerCore::aidChanged() {
    if (!isActive(info_.state())) return;
    const auto aid = playback_->getInt("aid");
    // Stored even when the window is not loaded; the controls, the notification and the message
    // below all wait for a loaded window.
    info_.aid.set(aid);
    if (!mainWindow_->loaded()) return;
    // Media without audio has nothing to mute.
    mainWindow_->setMuteButtonAndVolumeSliderHidden(aid == 0);
    mainWindow_->refreshLiquidControlsFromPlayback("audio-track-changed");
    postNotification(notification_names::mirlAIDChanged());
    sendTrackOSD(PlaybackTrack::TrackType::audio);
}

void PlayerCore::speedChanged(double speed) {
    // Kept also while nothing plays: a speed set before the file opens is
    // the speed it plays at.
    info_.playSpeed = speed;
    if (!isActive(info_.state())) return;
    sendOSD(OSDMessage::speed(speed));
    mainWindow_->updateSpeedLabel(speed);
    needReloadQuickSettingsView();
    shell().updateNowPlayingInfo(false);
}

// The delay is stored and its message sent whatever the state. Only the quick settings depend on
// an open file, through needReloadQuickSettingsView.
void PlayerCore::subDelayChanged(double delay) {
    info_.subDelay = delay;
    sendOSD(OSDMessage::subDelay(delay));
    needReloadQuickSettingsView();
}

// The position goes into the message alone; unlike the delay, it is not kept in the state model
// here.
void PlayerCore::subPosChanged(double position) {
    sendOSD(OSDMessage::subPos(position));
    needReloadQuickSettingsView();
}

void PlayerCore::secondarySubDelayChanged(double delay) {
    sendOSD(OSDMessage::secondSubDelay(delay));
    needReloadQuickSettingsView();
}

void PlayerCore::secondarySubPosChanged(double position) {
    sendOSD(OSDMessage::secondSubPos(position));
    needReloadQuickSettingsView();
}

void PlayerCore::audioDelayChanged(double seconds) {
    info_.audioDelay = seconds;
    sendOSD(OSDMessage::audioDelay(seconds));
    needReloadQuickSettingsView();
}

void PlayerCore::subScaleChanged(double scale) {
    sendOSD(OSDMessage::subScale(scale));
    needReloadQuickSettingsView();
}

// Writes the same fields as toggleSubVisibility and toggleSecondSubVisibility. After a toggle made
// by the player the value is therefore already there; after a change made elsewhere this brings
// the model up to date.
void PlayerCore::subVisibilityChanged(bool visible, bool primary) {
    using Kind = OSDMessage::Kind;
    (primary ? info_.isSubVisible : info_.isSecondSubVisible) = visible;
    sendOSD(OSDMessage::plain(primary
                                  ? (visible ? Kind::subVisible : Kind::subHidden)
                                  : (visible ? Kind::secondSubVisible : Kind::secondSubHidden)));
}

void PlayerCore::ontopChanged(bool onTop) {
    // The window sets the flag itself when it floats: only a change it
    // does not show yet reaches it.
    if (!mainWindow_->loaded() || mainWindow_->isEnhancedPinned()) return;
    if (onTop != mainWindow_->isOntop()) mainWindow_->setWindowFloatingOnTop(onTop, true);
}

void PlayerCore::trackListChanged() {
    if (!isActive(info_.state())) return;
    log("Track list changed", Level::debug);
    // The list comes before the selections, and both before the audio check, so that the later
    // steps work on the new tracks.
    getTrackInfo();
    getSelectedTracks();
    // Has to be taken before the next line overwrites it, or the comparison below would never see
    // a change.
    const CurrentMediaIsAudioStatus before = currentMediaIsAudio;
    currentMediaIsAudio = checkCurrentMediaIsAudio();
    // The media controls took their fields when the file started, before
    // anyone knew whether it was music: once that is known they get the
    // music fields (or lose them).
    if (currentMediaIsAudio != before && isLastActive()) shell().updateNowPlayingInfo(true);
    postNotification(notification_names::mirlTracklistChanged());
}

// Falls back to "auto" when the selected device is missing from the new list. As long as it is
// still listed, the loop returns and nothing is written.
void PlayerCore::audioDeviceListChanged() {
    if (!isActive(info_.state())) return;
    const auto selected = playback_->getString("audio-device");
    for (const auto& device : getAudioDevices()) {
        // Without a selected device no entry can match, so that case ends in the fallback too.
        if (selected && device.name() == *selected) return;
    }
    log("Selected audio device is no longer present, setting selected device to auto",
        Level::debug);
    setAudioDevice("auto");
}

void PlayerCore::refreshEdrMode() {
    if (mainWindow_->loaded() && isActive(info_.state())) mainWindow_->refreshEdrMode();
}

// The comparison with the stored state lets only a real change through: a pause reported while
// playing shows the message and moves the state to paused, while a second such report skips the
// block. The floating and the play button are brought up to date either way.
void PlayerCore::pauseChanged(bool paused) {
    if (!mainWindow_->loaded() || !isLoaded(info_.state())) return;
    if (paused != (info_.state() == PlayerState::paused)) {
        sendOSD(OSDMessage::plain(paused ? OSDMessage::Kind::pause : OSDMessage::Kind::resume));
        syncUITime();
        // Set before the timer is refreshed, so the refresh finds the new state and not the old
        // one.
        info_.setState(paused ? PlayerState::paused : PlayerState::playing);
        refreshSyncUITimer();
        if (PlaybackVideoView* view = mainWindow_->videoView()) {
            paused ? view->displayIdle() : view->displayActive();
        }
    }
    // A window set to float on top floats while playing only.
    if (Preference::boolValue(Preference::Key::alwaysFloatOnTop) &&
        !mainWindow_->isEnhancedPinned()) {
        // With the preference on, a pause ends the floating and a resume brings it back. A pinned
        // window is left out.
        mainWindow_->setWindowFloatingOnTop(!paused, true);
    }
    syncUI(SyncUIOption::playButton);
}

void PlayerCore::fullscreenChanged() {
    if (!mainWindow_->loaded() || !isActive(info_.state())) return;
    // Toggles only when engine and window disagree. When the window went full screen first, the
    // engine's report matches it and does not switch it back.
    if (playback_->getFlag("fullscreen") != mainWindow_->isFullScreen()) {
        mainWindow_->toggleWindowFullScreen();
    }
}

void PlayerCore::onVideoReconfig() {
    if (!isLoaded(info_.state())) return;
    auto width = playback_->getInt("dwidth");
    auto height = playback_->getInt("dheight");
    const auto rotation = playback_->getInt("video-params/rotate");
    // A quarter turn exchanges the sides: 1920 by 1080 rotated by 90 is shown as 1080 by 1920. At
    // 0 or 180 the sides stay.
    if (rotation == 90 || rotation == 270) std::swap(width, height);
    // The stored size is already the rotated one, so this comparison must follow the swap. An
    // unchanged size ends here and does not disturb the window.
    if (info_.displayWidth == width && info_.displayHeight == height) return;
    // The engine reports no size while it idles; the last one still holds.
    if (width == 0 && height == 0 && playback_->getFlag("core-idle")) return;
    info_.displayWidth = width;
    info_.displayHeight = height;
    notifyWindowVideoSizeChanged();
}

// The window takes the new size before it is shown, so a window waiting for its first video does
// not appear in its old size.
void PlayerCore::notifyWindowVideoSizeChanged() {
    mainWindow_->handleVideoSizeChange();
    if (mainWindow_->pendingShow()) {
        // Cleared before showing, so a further size change does not show the window again.
        mainWindow_->setPendingShow(false);
        mainWindow_->showWindow();
        postToSelf([](PlayerCore&) { shell().closeOpenURLWindow(); });
    }
    // Posted rather than called, so playback resumes only after the work on the window in this
    // call is finished.
    postToSelf([](PlayerCore& player) { player.resumePlaybackAfterLoadIfNeeded(); });
    if (info_.state() == PlayerState::playing &&
        Preference::boolValue(Preference::Key::fullScreenWhenOpen) &&
        !mainWindow_->isFullScreen()) {
        mainWindow_->toggleWindowFullScreen();
    }
}

// Compares the engine's options with the window and brings the window into line. The differences
// are found now, but the changes run on a later turn. Full screen is compared before the check for
// a pinned window, so pinning holds back only the floating.
void PlayerCore::checkUnsyncedWindowOptions() {
    if (!mainWindow_->loaded()) return;
    if (playback_->getFlag("fullscreen") != mainWindow_->isFullScreen()) {
        postToSelf([](PlayerCore& player) { player.mainWindow_->toggleWindowFullScreen(); });
    }
    if (mainWindow_->isEnhancedPinned()) return;
    const bool onTop = playback_->getFlag("ontop");
    if (onTop != mainWindow_->isOntop()) {
        // The wanted value is captured here, so the posted step applies what was compared and does
        // not read the property again.
        postToSelf([onTop](PlayerCore& player) {
            player.mainWindow_->setWindowFloatingOnTop(onTop, false);
        });
    }
}

}  // namespace mirl
