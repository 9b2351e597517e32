#pragma once

#include <QPointer>
#include <any>
#include <functional>
#include <memory>
#include <optional>

#include "player/player_window.h"

class QLabel;
class QTimer;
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
    // With printMessages the texts of on-screen messages also go to
    // standard error, for running without a screen.
    StandInPlayerWindow(PlayerCore& player, std::shared_ptr<AVPlayerEngine> engine,
                        PlaybackController& controller, bool printMessages);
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
    // Messages that carry their own text show it in the window's corner;
    // the others need the on-screen controls' wording.
    void displayOSD(const OSDMessage& message, bool autoHide, std::optional<float> forcedTimeout,
                    const std::any& accessoryView, const std::any& context) override;

    PlayerCore& player() { return player_; }
    QWidget* widget() const { return window_; }
    VideoView* videoWidget() const;
    QWidget* subtitleView() const;
    // The on-screen message, when one is shown.
    QLabel* messageLabel() const;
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
    const bool printMessages_;
    QPointer<QWidget> window_;
    QPointer<VideoView> view_;
    QPointer<QWidget> videoArea_;
    QPointer<QLabel> message_;
    QPointer<QTimer> messageTimer_;
    std::shared_ptr<QtSubtitleOverlay> subtitleOverlay_;
    std::unique_ptr<ViewHost> viewHost_;
    bool pendingShow_ = false;
    bool videoLoaded_ = false;
};

}  // namespace mirl
