#pragma once
// The windows a player drives: its player window and its welcome window.
// The window layer implements them; tests record the calls. Main thread.

#include <any>
#include <optional>
#include <string>

#include "player/osd_message.h"
#include "player/playback_player_core.h"

namespace mirl {

class PlayerWindow {
  public:
    virtual ~PlayerWindow() = default;
    // True once the window has been loaded.
    virtual bool loaded() const = 0;
    // Loads the window (creating it) without showing it.
    virtual void loadWindow() = 0;
    // True asks the window to show itself once the first video size is known.
    virtual bool pendingShow() const = 0;
    virtual void setPendingShow(bool pendingShow) = 0;
    virtual bool isVisible() const = 0;
    virtual void showWindow() = 0;
    // Brings the window to the front as the key window.
    virtual void makeKeyAndOrderFront() = 0;
    virtual void close() = 0;
    // The window's video view; none before the window has one.
    virtual PlaybackVideoView* videoView() = 0;
    // In full screen, or animating towards it.
    virtual bool isFullScreen() const = 0;
    // The window has handled its first video size (and then asked for the
    // thumbnails itself).
    virtual bool isVideoLoaded() const = 0;

    // What the player keeps in line with playback. A window that does not
    // show one of these yet leaves it at the default.
    virtual void displayOSD(const OSDMessage&, bool /*autoHide*/,
                            std::optional<float> /*forcedTimeout*/,
                            const std::any& /*accessoryView*/, const std::any& /*context*/) {}
    // False only while both the controls and the on-screen message are
    // hidden.
    virtual bool isUITimerNeeded() const { return false; }
    virtual void updatePlayTime(bool /*withDuration*/, bool /*andProgressBar*/) {}
    virtual void updatePlayButtonState(bool /*paused*/) {}
    virtual void updateVolume() {}
    // The buffering or seeking indicator.
    virtual void updateNetworkState() {}
    // The clock and battery panel of full screen.
    virtual bool displayTimeAndBatteryInFullScreen() const { return false; }
    virtual bool isAdditionalInfoVisible() const { return false; }
    virtual void updateAdditionalInfo() {}
    // Redraws the current video frame; the reason labels the log line.
    virtual void forceDraw(const std::string& /*reason*/, bool /*always*/) {}
    // Refreshes the quick settings panel from the player, when its view is
    // loaded.
    virtual void reloadQuickSettingsView() = 0;

    // Controls the player keeps in step with playback. A window without
    // one of them (the stand-in window) ignores the call.
    virtual void setMuteButtonAndVolumeSliderHidden(bool) {}
    // Pulls duration, position and speed into the control bar; the text
    // names the reason in the log.
    virtual void refreshLiquidControlsFromPlayback(const std::string&) {}
    virtual void updateSpeedLabel(double) {}
    // The video view re-evaluates extended dynamic range for its screen.
    virtual void refreshEdrMode() {}
    // Resizes and places the window for the new video size.
    virtual void handleVideoSizeChange() {}
    virtual void toggleWindowFullScreen() {}
    virtual bool isOntop() const { return false; }
    // Pinned on all desktops: the on-top state is left alone.
    virtual bool isEnhancedPinned() const { return false; }
    virtual void setWindowFloatingOnTop(bool, bool /*updateOnTopStatus*/) {}
    // A temporary fast-forward speed set by the window is in force.
    virtual bool isFastforwarding() const { return false; }
    virtual void setFastforwarding(bool) {}
    // Puts the seek slider's A and B knobs at the loop points.
    virtual void syncSlider() {}
};

class PlayerWelcomeWindow {
  public:
    virtual ~PlayerWelcomeWindow() = default;
    // Built and ready; the shell asks before deciding whether closing the
    // last window quits.
    virtual bool loaded() const = 0;
    // Shows the window; while the privacy onboarding is outstanding it
    // presents the onboarding on it.
    virtual void showWindow() = 0;
    virtual void close() = 0;
    // Both re-read what the window shows (privacy mode); the shell calls
    // them after showing it when asked to check for updated data.
    virtual void reloadData() = 0;
    virtual void loadLastPlaybackInfo() = 0;
};

}  // namespace mirl
