/*
 * Satisfies the playback controller's view of a player with neutral answers: no URL, no window, no
 * video view and no hand-off. Only the player state and the event bus are real; the notifications
 * the controller sends end in empty bodies. A host overrides the few it cares about and inherits
 * the rest.
 */
#pragma once
// The least player the playback controller can run with: it keeps the state
// the controller sets, owns its event bus and otherwise listens without
// acting. Hosts that play a file without the real player (the application's
// stand-in window, the developer's probe) derive from it and override what
// they use. Main thread only.

#include <optional>
#include <string>

#include "foundation/event_controller.h"
#include "player/playback_player_core.h"

namespace mirl {

class WindowlessPlayerCore : public PlaybackPlayerCore {
  public:
    // The same number for every instance, so a host running several at once has to override this
    // to tell them apart.
    int playerNumber() const override { return 0; }
    EventController& events() override { return events_; }
    // State begins as idle and changes only through setState; the notifications below do not touch
    // it. A subclass that overrides setState has to call this one, since state_ is private and
    // state() would otherwise keep its old value.
    PlayerState state() const override { return state_; }
    void setState(PlayerState state) override { state_ = state; }
    // Seeking, mute, volume and duration are dropped, not stored. A host that wants to show them
    // must override the setters and keep the values itself.
    void setSeeking(bool) override {}
    std::optional<MediaURL> currentURL() const override { return std::nullopt; }
    bool isNetworkResource() const override { return false; }
    void setMuted(bool) override {}
    void setVolume(double) override {}
    void setVideoDuration(double) override {}
    std::optional<std::string> pendingHandoffAudioURL() const override { return std::nullopt; }
    void clearPendingHandoffAudioURL() override {}
    bool hasPendingBrowserHandoff() const override { return false; }
    // Null means there is no picture area, so a host that displays video overrides this.
    PlaybackVideoView* videoView() override { return nullptr; }
    bool isWindowFullScreen() const override { return false; }
    bool windowPendingShow() const override { return false; }

    // The file's life cycle arrives here without changing state_ or posting to events_; a host
    // that waits for the end of a file overrides fileEnded.
    void fileStarted(const std::string&) override {}
    void fileLoaded() override {}
    void firstPictureShown() override {}
    void fileEnded(bool) override {}
    void playbackRestarted() override {}
    void playbackHasShutdown() override {}

    void audioDeviceListChanged() override {}
    void vidChanged() override {}
    void aidChanged() override {}
    void sidChanged() override {}
    void secondarySidChanged() override {}
    void trackListChanged() override {}
    void vfChanged() override {}
    void afChanged() override {}
    void mediaTitleChanged() override {}
    void idleActiveChanged() override {}
    void syncAbLoop() override {}
    void fullscreenChanged() override {}
    void pauseChanged(bool) override {}
    void speedChanged(double) override {}
    void subDelayChanged(double) override {}
    void secondarySubDelayChanged(double) override {}
    void subPosChanged(double) override {}
    void secondarySubPosChanged(double) override {}
    void audioDelayChanged(double) override {}
    void subScaleChanged(double) override {}
    void subVisibilityChanged(bool, bool) override {}
    void ontopChanged(bool) override {}
    void onVideoReconfig() override {}
    void videoAspectChanged(const std::string&) override {}
    void notifyWindowVideoSizeChanged() override {}
    void needReloadQuickSettingsView() override {}
    bool isFileLoopMode() const override { return false; }
    void loopFileChanged() override {}
    void syncUI(PlaybackSyncUIOption) override {}
    void sendOSD(const PlaybackOSDMessage&) override {}

  private:
    // Owned by value, so the reference from events() is valid only while this player lives.
    EventController events_;
    PlayerState state_ = PlayerState::idle;
};

}  // namespace mirl
