#pragma once

#include <functional>
#include <memory>

namespace mirl {

class PlayerCore;

// A window of the application's own (settings, Privacy Center, history,
// About), made by its subsystem and shown by the shell.
class AppWindow {
  public:
    virtual ~AppWindow() = default;
    virtual void showWindow() = 0;
};

// A player's welcome window.
class AppWelcomeWindow : public AppWindow {
  public:
    virtual bool loaded() const = 0;
    // Refresh the last played file and the recent list it shows.
    virtual void loadLastPlaybackInfo() = 0;
    virtual void reloadData() = 0;
};

// The makers of the windows the shell shows; each window is made once, on
// first use, and kept. A maker not given leaves its command logged and
// without effect.
struct AppWindows {
    std::function<std::unique_ptr<AppWindow>()> settings;
    std::function<std::unique_ptr<AppWindow>()> privacyCenter;
    std::function<std::unique_ptr<AppWindow>()> history;
    std::function<std::unique_ptr<AppWindow>()> about;
    // The guide: showing it loads the highlights page again.
    std::function<std::unique_ptr<AppWindow>()> guide;
    std::function<std::unique_ptr<AppWelcomeWindow>(PlayerCore&)> welcome;
};

}  // namespace mirl
