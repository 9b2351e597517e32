#pragma once

// The privacy badge at the foot of the welcome sidebar: a green locked
// shield with "No traces recorded" while privacy mode is on, an orange
// slashed one with "History may be saved" while it is off, and the switch
// that changes the mode for the whole application. Unless motion is
// reduced the shield pulses slowly.

#include <QWidget>

#include "welcome-privacy-history/ui/endless_phase.h"
#include "welcome-privacy-history/ui/welcome_view_context.h"

class QLabel;

namespace mirl {

class ToggleSwitch;

class PrivacyStatusBadge final : public QWidget {
  public:
    explicit PrivacyStatusBadge(WelcomeViewContext context, QWidget* parent = nullptr);
    ~PrivacyStatusBadge() override;

    const EndlessPhase& pulse() const { return pulse_; }
    ToggleSwitch& modeSwitch() const { return *switch_; }
    QString stateText() const;
    // The symbol the shield shows.
    std::string shieldSymbol() const;
    double shieldScale() const;
    // Reduce motion may have changed: the pulse starts or stops.
    void updatePulseAnimation();
    // The window went off screen or came back: the pulse holds or goes on.
    void setAnimationPaused(bool paused);
    // What a step of the pulse repaints.
    QRect shieldArea() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QPointF shieldCentre() const;
    void modelChanged();

    WelcomeViewContext context_;
    EndlessPhase pulse_;
    QLabel* state_;
    ToggleSwitch* switch_;
    WelcomeModel::ObserverId observer_;
};

}  // namespace mirl
