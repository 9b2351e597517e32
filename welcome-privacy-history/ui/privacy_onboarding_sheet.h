#pragma once

// The first-launch privacy onboarding, window-modal on the welcome window:
// privacy mode is on by default and what that means. Continue (also
// Return) finishes the onboarding, which releases every open held back
// meanwhile; Open Privacy Center shows the privacy centre and leaves the
// sheet up. Escape does not dismiss it.

#include <QDialog>

class QPushButton;

namespace mirl {

class PrivacyLaunchCoordinator;
class WelcomeModel;

class PrivacyOnboardingSheet final : public QDialog {
  public:
    PrivacyOnboardingSheet(WelcomeModel& model, PrivacyLaunchCoordinator& gate, QWidget* parent);

    QPushButton& continueButton() const { return *continue_; }
    QPushButton& openCenterButton() const { return *openCenter_; }

    // Escape and the window's close button leave the sheet up.
    void reject() override {}

  private:
    void continueOnboarding();

    WelcomeModel& model_;
    PrivacyLaunchCoordinator& gate_;
    QPushButton* continue_;
    QPushButton* openCenter_;
};

}  // namespace mirl
