#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "player/player_window.h"

class QWidget;

namespace mirl {

class AVPlayerEngine;
class PlaybackController;
class PlayerCore;
class QtSubtitleOverlay;
class VideoView;

// A player's window until the full player window exists: a plain Qt window
// holding the engine's video view with the external-subtitle overlay above
// it. It is made when the first file opens and kept for the player's life;
// closing it hides it. Main thread only.
class StandInPlayerWindow final : public PlayerWindow {
  public:
    StandInPlayerWindow(PlayerCore& player, std::shared_ptr<AVPlayerEngine> engine,
                        PlaybackController& controller);
    ~StandInPlayerWindow() override;
    StandInPlayerWindow(const StandInPlayerWindow&) = delete;
    StandInPlayerWindow& operator=(const StandInPlayerWindow&) = delete;

    // The user closed the window (not the player hiding it).
    std::function<void(StandInPlayerWindow&)> onUserClose;

    bool loaded() const override { return window_ != nullptr; }
    void loadWindow() override;
    bool pendingShow() const override { return pendingShow_; }
    void setPendingShow(bool pendingShow) override { pendingShow_ = pendingShow; }
    bool isVisible() const override;
    void showWindow() override;
    void makeKeyAndOrderFront() override;
    void close() override;
    PlaybackVideoView* videoView() override;
    bool isFullScreen() const override;
    bool isVideoLoaded() const override { return videoLoaded_; }
    // There is no quick settings panel yet.
    void reloadQuickSettingsView() override {}

    PlayerCore& player() { return player_; }
    QWidget* widget() const { return window_; }
    VideoView* videoWidget() const;
    QWidget* subtitleView() const;
    // Deletes the window's widgets while the application is still there to
    // own them; the player's windows outlive the event loop.
    void releaseWidgets();

  private:
    class Frame;
    class ViewHost;

    void handleFileLoaded();

    PlayerCore& player_;
    std::shared_ptr<AVPlayerEngine> engine_;
    PlaybackController& controller_;
    QPointer<QWidget> window_;
    QPointer<VideoView> view_;
    QPointer<QWidget> videoArea_;
    std::shared_ptr<QtSubtitleOverlay> subtitleOverlay_;
    std::unique_ptr<ViewHost> viewHost_;
    bool pendingShow_ = false;
    bool videoLoaded_ = false;
};

}  // namespace mirl
