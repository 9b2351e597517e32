#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/video_view.h"
#include "foundation/event_controller.h"
#include "player/playback_player_core.h"

namespace mirl {

// The least player the playback controller needs, for the plain window that
// stands in until the player window exists: it keeps the state the
// controller sets, hands the controller the window's video view, reports the
// end of the file and prints on-screen messages to standard error.
class StandInPlayerCore final : public PlaybackPlayerCore {
  public:
    explicit StandInPlayerCore(VideoView& view);
    ~StandInPlayerCore() override;
    StandInPlayerCore(const StandInPlayerCore&) = delete;
    StandInPlayerCore& operator=(const StandInPlayerCore&) = delete;

    // Called once per file end; `loaded` tells whether the file had loaded.
    std::function<void(bool loaded)> onFileEnded;
    bool hasLoadedFile() const { return loaded_; }

    int playerNumber() const override { return 0; }
    EventController& events() override { return events_; }
    PlayerState state() const override { return state_; }
    void setState(PlayerState state) override { state_ = state; }
    void setSeeking(bool) override {}
    std::optional<MediaURL> currentURL() const override { return std::nullopt; }
    bool isNetworkResource() const override { return false; }
    void setMuted(bool) override {}
    void setVolume(double) override {}
    void setVideoDuration(double) override {}
    std::optional<std::string> pendingHandoffAudioURL() const override { return std::nullopt; }
    void clearPendingHandoffAudioURL() override {}
    bool hasPendingBrowserHandoff() const override { return false; }
    PlaybackVideoView* videoView() override;
    bool isWindowFullScreen() const override { return false; }
    bool windowPendingShow() const override { return false; }

    void fileStarted(const std::string&) override { loaded_ = false; }
    void fileLoaded() override { loaded_ = true; }
    void fileEnded(bool dueToStop) override;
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
    void onVideoReconfig() override {}
    void notifyWindowVideoSizeChanged() override {}
    void needReloadQuickSettingsView() override {}
    bool isFileLoopMode() const override { return false; }
    void syncUI(PlaybackSyncUIOption) override {}
    void sendOSD(const PlaybackOSDMessage& message) override;

  private:
    class ViewHost;

    EventController events_;
    PlayerState state_ = PlayerState::idle;
    bool loaded_ = false;
    std::unique_ptr<ViewHost> viewHost_;
};

}  // namespace mirl
