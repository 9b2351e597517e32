#pragma once
// What the playback controller needs of its player: the player's state
// model, its handlers of file and property events, its window's video view
// and its on-screen messages. The player object implements it; tests use a
// recording fake. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "engine/playback_engine.h"
#include "foundation/event_controller.h"
#include "player/player_state.h"

namespace mirl {

// An on-screen message the controller asks the player to show; the player
// turns it into the window's message with its text.
struct PlaybackOSDMessage {
    enum class Kind { fileStart, custom, volume, mute, unMute, fileLoop, noLoop };

    Kind kind;
    // The start text of fileStart, the ready-made text of custom.
    std::string text;
    // The volume in percent, for volume.
    double volume = 0;

    bool operator==(const PlaybackOSDMessage&) const = default;
};

// The part of the window the player refreshes.
enum class PlaybackSyncUIOption { time, volume };

// The surface the engine's video draws into, shared with the video view that
// made it.
class PlaybackRenderSurface {
  public:
    virtual ~PlaybackRenderSurface() = default;
    // Attaches the surface to the video view that owns it.
    virtual void attach() = 0;
    virtual void detach() = 0;
};

// The player window's video view.
class PlaybackVideoView {
  public:
    virtual ~PlaybackVideoView() = default;
    // The view's surface when it is one the engine's player draws into.
    virtual std::shared_ptr<PlaybackRenderSurface> playerRenderSurface() = 0;
    // Puts the engine's subtitle overlay above the video (once; again does
    // nothing).
    virtual void hostSubtitleOverlay() = 0;
    // Playback became active: keep the display link running.
    virtual void displayActive() = 0;
    // Playback paused: let the display link go idle.
    virtual void displayIdle() = 0;

    // Rendering lifecycle of the player window. Views that draw as pictures
    // arrive keep no display link, so these may do nothing.
    virtual void startDisplayLink() {}
    virtual void stopDisplayLink() {}
    // Tears the view's rendering down once; later calls do nothing.
    virtual void uninit() {}
};

class PlaybackPlayerCore {
  public:
    virtual ~PlaybackPlayerCore() = default;

    virtual int playerNumber() const = 0;
    virtual EventController& events() = 0;

    // The state model (PlaybackInfo).
    virtual PlayerState state() const = 0;
    virtual void setState(PlayerState state) = 0;
    virtual void setSeeking(bool seeking) = 0;
    virtual std::optional<MediaURL> currentURL() const = 0;
    virtual bool isNetworkResource() const = 0;
    virtual void setMuted(bool muted) = 0;
    // Percent.
    virtual void setVolume(double percent) = 0;
    virtual void setVideoDuration(double seconds) = 0;

    // The separate audio URL handed over with web media.
    virtual std::optional<std::string> pendingHandoffAudioURL() const = 0;
    virtual void clearPendingHandoffAudioURL() = 0;
    // A browser window waits for the outcome of a media hand-off (one for
    // the whole process).
    virtual bool hasPendingBrowserHandoff() const = 0;

    // The window. Both answer for a player that has no window yet too.
    virtual PlaybackVideoView* videoView() = 0;
    // In full screen, or animating towards it.
    virtual bool isWindowFullScreen() const = 0;
    // The window waits to be shown for the first video.
    virtual bool windowPendingShow() const = 0;

    // File lifecycle.
    virtual void fileStarted(const std::string& path) = 0;
    virtual void fileLoaded() = 0;
    // The file's first picture is up (or its first sound): once per load.
    virtual void firstPictureShown() = 0;
    virtual void fileEnded(bool dueToStop) = 0;
    virtual void playbackRestarted() = 0;
    virtual void playbackHasShutdown() = 0;

    // Reactions to property changes.
    virtual void audioDeviceListChanged() = 0;
    virtual void vidChanged() = 0;
    virtual void aidChanged() = 0;
    virtual void sidChanged() = 0;
    virtual void secondarySidChanged() = 0;
    virtual void trackListChanged() = 0;
    virtual void vfChanged() = 0;
    virtual void afChanged() = 0;
    virtual void mediaTitleChanged() = 0;
    virtual void idleActiveChanged() = 0;
    virtual void syncAbLoop() = 0;
    virtual void fullscreenChanged() = 0;
    virtual void pauseChanged(bool paused) = 0;
    virtual void speedChanged(double speed) = 0;
    virtual void subDelayChanged(double delay) = 0;
    virtual void secondarySubDelayChanged(double delay) = 0;
    virtual void subPosChanged(double position) = 0;
    virtual void secondarySubPosChanged(double position) = 0;
    virtual void audioDelayChanged(double seconds) = 0;
    virtual void subScaleChanged(double scale) = 0;
    virtual void subVisibilityChanged(bool visible, bool primary) = 0;
    virtual void ontopChanged(bool onTop) = 0;
    virtual void onVideoReconfig() = 0;
    // "video-aspect-override" now holds this text ("-1": the video's own).
    virtual void videoAspectChanged(const std::string& aspect) = 0;
    virtual void notifyWindowVideoSizeChanged() = 0;
    virtual void needReloadQuickSettingsView() = 0;
    // The "loop-file" property says the file loops.
    virtual bool isFileLoopMode() const = 0;
    // The "loop-file" property changed, by any command or setting.
    virtual void loopFileChanged() = 0;
    virtual void syncUI(PlaybackSyncUIOption option) = 0;
    virtual void sendOSD(const PlaybackOSDMessage& message) = 0;
};

}  // namespace mirl
