#pragma once

// The welcome window of one player: what a player shows while it has no
// media open. It is built with its player and kept for the player's life;
// showing it while the privacy onboarding is outstanding presents the
// onboarding sheet on it. Main thread only.

#include <memory>

#include "platform/defaults/user_defaults.h"
#include "player/player_window.h"
#include "welcome-privacy-history/ui/accessibility_settings.h"
#include "welcome-privacy-history/ui/animator.h"
#include "welcome-privacy-history/ui/welcome_model.h"

class QWidget;

namespace mirl {

class AppDelegateServices;
class InitialWindowContentView;
class OnScreenWatcher;
class PlayerCore;
class PrivacyLaunchCoordinator;
class WelcomeView;

class InitialWindowController final : public PlayerWelcomeWindow {
  public:
    struct Dependencies {
        std::shared_ptr<Animator> animator;
        AccessibilitySettings accessibility;
        WelcomeModel::Environment modelEnvironment;
        static Dependencies standard();
    };

    InitialWindowController(PlayerCore& player, PrivacyLaunchCoordinator& gate,
                            AppDelegateServices& services,
                            Dependencies dependencies = Dependencies::standard());
    ~InitialWindowController() override;

    bool loaded() const override { return loaded_; }
    // Shows the window, re-reads privacy mode and, unless the onboarding is
    // completed, presents it (moving a pending gate to presenting).
    void showWindow() override;
    void close() override;
    void reloadData() override;
    void loadLastPlaybackInfo() override;

    WelcomeModel& model() const { return *model_; }
    QWidget& window() const;
    WelcomeView& view() const { return *view_; }
    // Reduce motion or reduce transparency may have changed.
    void accessibilityChanged();

  private:
    PlayerCore& player_;
    PrivacyLaunchCoordinator& gate_;
    std::shared_ptr<WelcomeModel> model_;
    std::unique_ptr<InitialWindowContentView> window_;
    WelcomeView* view_;
    // Holds the endless animations while the window cannot be seen.
    std::unique_ptr<OnScreenWatcher> onScreen_;
    platform::defaults::UserDefaults::Observation animationsObservation_;
    bool loaded_ = false;
};

}  // namespace mirl
