#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/media_protection_control_state.h"
#include "controls/playback_scrub_state.h"
#include "network-media/stream_save_state.h"
#include "preferences/preference_options.h"

namespace mirl {

class PlayerCore;

// The state behind one player window's control bar and title bar, and the
// actions its buttons run. The window creates one per window, installs the
// callbacks, writes playback facts into it on every UI tick and hosts the
// views that observe it. Main thread only; knows no toolkit.
class PlayerControlsModel {
  public:
    using Action = std::function<void()>;
    using ObserverId = std::uint64_t;

    // The player may be null: every operation that needs it then does
    // nothing (the window's player is gone).
    explicit PlayerControlsModel(PlayerCore* player);
    PlayerControlsModel(const PlayerControlsModel&) = delete;
    PlayerControlsModel& operator=(const PlayerControlsModel&) = delete;

    PlayerCore* player() const { return player_; }
    // Forgets the player: the bar stays, its actions stop reaching anyone.
    void detachPlayer() { player_ = nullptr; }

    // Installed by the window; an action left empty does nothing.
    Action onToggleFullScreen;
    Action onEncryptCurrentMedia;
    Action onSaveCurrentMedia;
    Action onRestoreCurrentMedia;
    Action onSubtitles;
    Action onToggleOnTop;
    Action onToggleEnhancedOnTop;
    Action onPrivacyCenter;
    // A button of the bar's toolbar, by its type.
    std::function<void(preference::ToolBarButton)> onToolbarButton;

    // Called after every write of a published value (also when it does not
    // change), so observing views re-render from the new state.
    ObserverId addObserver(std::function<void()> observer);
    void removeObserver(ObserverId id);

    // Published values. Writing paused, position, duration, onTop,
    // enhancedOnTop, hasMedia or saveState also refreshes the registered
    // views before the setter returns.
    bool paused() const { return paused_; }
    void setPaused(bool paused);
    double position() const { return position_; }
    void setPosition(double seconds);
    double duration() const { return duration_; }
    // With a seek target waiting for a duration, a duration above 0 also
    // moves the position there.
    void setDuration(double seconds);
    std::optional<double> optimisticSeekFraction() const { return optimisticSeekFraction_; }
    void setOptimisticSeekFraction(std::optional<double> fraction);
    double volume() const { return volume_; }
    void setVolumeValue(double volume);
    bool muted() const { return muted_; }
    void setMuted(bool muted);
    bool hasAudio() const { return hasAudio_; }
    void setHasAudio(bool hasAudio);
    double maxVolume() const { return maxVolume_; }
    // Raised to at least 1.
    void setMaxVolume(double maxVolume);
    double speed() const { return speed_; }
    void setSpeedValue(double speed);
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    bool onTop() const { return onTop_; }
    void setOnTop(bool onTop);
    bool enhancedOnTop() const { return enhancedOnTop_; }
    void setEnhancedOnTop(bool enhancedOnTop);
    bool privacyOn() const { return privacyOn_; }
    void setPrivacyOn(bool privacyOn);
    bool hasMedia() const { return hasMedia_; }
    void setHasMedia(bool hasMedia);
    bool isPlayable() const { return isPlayable_; }
    void setIsPlayable(bool isPlayable);
    const MediaProtectionControlState& mediaProtectionControlState() const {
        return mediaProtectionControlState_;
    }
    void setMediaProtectionControlState(MediaProtectionControlState state);
    const StreamSaveState& saveState() const { return saveState_; }
    void setSaveState(StreamSaveState state);
    const PlaybackScrubState& scrubState() const { return scrubState_; }
    // The time label gives the time left instead of the duration.
    bool showsRemainingTime() const { return showsRemainingTime_; }
    void setShowsRemainingTime(bool shows);
    // The buttons the user chose for the bar's toolbar, in order.
    const std::vector<preference::ToolBarButton>& toolbarButtons() const { return toolbarButtons_; }
    void setToolbarButtons(std::vector<preference::ToolBarButton> buttons);
    // The toolbar buttons shown as on: full screen while the window is, the
    // settings button while the quick settings show.
    bool isToolbarButtonOn(preference::ToolBarButton button) const;
    void setToolbarButtonOn(preference::ToolBarButton button, bool on);

    // Views the model restyles itself, held through a weak handle of the
    // view: a view that goes away drops out without unregistering. The
    // refresh runs once at registration and on every push of state.
    // Registering the same view again replaces its refresh.
    void registerPlayPauseButton(std::weak_ptr<void> view, Action refresh);
    void registerTimeLabel(std::weak_ptr<void> view, Action refresh);
    void registerStyledButton(std::weak_ptr<void> view, Action apply);
    // Pushes the state into every registered view (the window calls it after
    // it changes the pinning).
    void refreshStyledButtons() { updateImperativeControls(); }

    // Derived values.
    bool canSeek() const { return hasMedia_; }
    bool effectiveOnTop() const { return onTop_ || enhancedOnTop_; }
    bool isOrdinaryPinEnabled() const { return !enhancedOnTop_; }
    bool isMediaProtectionControlEnabled() const {
        return mediaProtectionControlState_.isEnabled();
    }
    bool isScrubbing() const { return scrubState_.isScrubbing; }
    // Where the seek bar stands when no drag is in progress: the seek target
    // still waiting for the player, else position / duration, else 0.
    double fraction() const;
    // "position / duration", or "position / -left" while the remaining
    // time is asked for and the duration is known.
    std::string timeLabel() const;
    std::string playPauseTitle() const;
    std::string playPauseIcon() const;
    std::string ordinaryOnTopLabel() const;
    bool isSaveControlVisible() const;
    std::string saveControlTitle() const;
    std::string saveControlIcon() const;
    std::string enhancedOnTopLabel() const;
    std::string enhancedOnTopIcon() const;
    std::string mediaProtectionControlTitle() const;
    std::string mediaProtectionControlIcon() const;

    // "00:00" for a value that is not finite, negative or too large;
    // otherwise whole seconds (halves away from zero) as "%02d:%02d", or
    // "%d:%02d:%02d" from an hour on.
    static std::string timeString(double seconds);

    // Actions of the bar.
    void togglePlay();
    // A percent seek with exact positioning; the caller clamps.
    void seek(double toFraction);
    void skip(double seconds);
    // Clamped to 0…maxVolume; 0 also mutes the model and the player.
    void setVolume(double volume);
    // Only with media: sets the player's speed, then the model's.
    void setSpeed(double speed);
    void toggleOnTop() { call(onToggleOnTop); }
    void toggleFullScreen() { call(onToggleFullScreen); }
    void toggleEnhancedOnTop() { call(onToggleEnhancedOnTop); }
    void showSubtitles() { call(onSubtitles); }
    void openPrivacyCenter() { call(onPrivacyCenter); }
    void performSaveAction() { call(onSaveCurrentMedia); }
    // Encrypt or restore, by the state; nothing while busy or unavailable.
    void performMediaProtectionAction();
    void performToolbarAction(preference::ToolBarButton button);

    // From the window.
    void refreshPrivacyState();
    // A reported playback position, with the monotonic time in seconds.
    void synchronizePlaybackPosition(double position, double now);
    void resetScrubbing() { cancelScrubbing(); }

    // Scrubbing, from the seek bar. Begin returns the fraction the drag
    // starts from; commit seeks and holds reports back for 2 s at most.
    double beginScrubbing();
    void commitScrubbing(double toFraction, double now);
    void cancelScrubbing();

    // Seconds of the main queue's monotonic clock: the time the bar and the
    // window pass as `now`.
    static double uptime();

    // How long a committed scrub holds reported positions back.
    static constexpr double scrubTimeout = 2.0;

  private:
    struct Registration {
        std::weak_ptr<void> view;
        Action apply;
    };
    using Registrations = std::vector<Registration>;

    static void call(const Action& action) {
        if (action) action();
    }
    static void add(Registrations& list, std::weak_ptr<void> view, Action apply);
    static void run(Registrations& list);
    void changed();
    void updateImperativeControls();

    PlayerCore* player_;
    bool paused_ = true;
    double position_ = 0;
    double duration_ = 0;
    std::optional<double> optimisticSeekFraction_;
    double volume_ = 100;
    bool muted_ = false;
    bool hasAudio_ = false;
    double maxVolume_ = 1;
    double speed_ = 1;
    std::string title_;
    bool onTop_ = false;
    bool enhancedOnTop_ = false;
    bool privacyOn_ = false;
    bool hasMedia_ = false;
    bool isPlayable_ = false;
    MediaProtectionControlState mediaProtectionControlState_ =
        MediaProtectionControlState::unavailable();
    StreamSaveState saveState_ =
        StreamSaveState::unavailable(StreamSaveUnavailableReason::noMediaLoaded);
    PlaybackScrubState scrubState_;
    bool showsRemainingTime_ = false;
    std::vector<preference::ToolBarButton> toolbarButtons_;
    std::vector<preference::ToolBarButton> toolbarButtonsOn_;

    Registrations playPauseButtons_;
    Registrations timeLabels_;
    Registrations styledButtons_;
    std::map<ObserverId, std::function<void()>> observers_;
    ObserverId nextObserverId_ = 1;
};

}  // namespace mirl
