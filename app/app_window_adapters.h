#pragma once

// The welcome, privacy-centre and history windows as the session shows
// them.

#include <memory>
#include <utility>

#include "app/app_windows.h"
#include "player/player_window.h"

namespace mirl {

// A window the session owns once made.
template <typename Window>
class OwnedAppWindow final : public AppWindow {
  public:
    template <typename... Arguments>
    explicit OwnedAppWindow(Arguments&&... arguments)
        : window_(std::make_unique<Window>(std::forward<Arguments>(arguments)...)) {}
    void showWindow() override { window_->showWindow(); }

  private:
    std::unique_ptr<Window> window_;
};

// A player's own welcome window, which the player keeps for its life.
class PlayerWelcomeAppWindow final : public AppWelcomeWindow {
  public:
    explicit PlayerWelcomeAppWindow(PlayerWelcomeWindow& window) : window_(window) {}
    void showWindow() override { window_.showWindow(); }
    bool loaded() const override { return window_.loaded(); }
    void loadLastPlaybackInfo() override { window_.loadLastPlaybackInfo(); }
    void reloadData() override { window_.reloadData(); }

  private:
    PlayerWelcomeWindow& window_;
};

}  // namespace mirl
