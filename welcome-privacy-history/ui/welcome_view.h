#pragma once

// The welcome window's view tree: the sidebar beside the main area, and the
// privacy onboarding sheet, shown while the model asks for it.

#include <QWidget>

#include "welcome-privacy-history/ui/welcome_view_context.h"

namespace mirl {

class PrivacyLaunchCoordinator;
class PrivacyOnboardingSheet;
class WelcomeMainContent;
class WelcomeSidebar;

class WelcomeView final : public QWidget {
  public:
    WelcomeView(WelcomeViewContext context, PrivacyLaunchCoordinator& gate,
                QWidget* parent = nullptr);
    ~WelcomeView() override;

    WelcomeSidebar& sidebar() const { return *sidebar_; }
    WelcomeMainContent& mainContent() const { return *mainContent_; }
    // None until the sheet was first presented.
    PrivacyOnboardingSheet* onboardingSheet() const { return sheet_; }
    bool isOnboardingSheetVisible() const;
    // The accessibility switches may have changed: every endless animation
    // restarts or stops, and the backgrounds repaint.
    void accessibilityChanged();
    // The window went off screen or came back: every endless animation
    // holds where it is, or goes on from there.
    void setAnimationsPaused(bool paused);
    // Presents or dismisses the sheet after the model; called when the
    // window comes on screen.
    void syncOnboardingSheet();

  private:
    WelcomeViewContext context_;
    PrivacyLaunchCoordinator& gate_;
    WelcomeSidebar* sidebar_;
    WelcomeMainContent* mainContent_;
    PrivacyOnboardingSheet* sheet_ = nullptr;
    WelcomeModel::ObserverId observer_;
};

}  // namespace mirl
